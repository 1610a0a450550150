// Program files here carry no version resource: the program keeps its version itself.
#include "platform/version_resource.h"

VersionResourceQuery ProgramVersionResource() { return {}; }
