/*
 * Marks every slot due for flashing on the first Update only; later calls report nothing.
 */
#include "line/devices/device_source.h"

StationChanges CFixedPorts::Update(double /*now*/, std::vector<PortSlot>* slots) {
    StationChanges changes;
    if (m_looked) return changes;
    m_looked = true;
    for (size_t i = 0; i < slots->size(); ++i) changes.toFlash.push_back(i);
    return changes;
}
