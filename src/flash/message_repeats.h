#pragma once
// The message a device repeats: unattended, while the run waits for a transfer request; with
// a person, in place of a box for each. A repeat is counted, and its count shown at each power
// of two and once at the end, so that it costs the screen (and the processor) next to nothing.

#include <cstdint>
#include <string>

class CMessageRepeats {
  public:
    // A message heard: true when it repeats the last one. countToShow: how many times it
    // has come, when that is to be shown now; 0 otherwise.
    bool Heard(const std::string& text, uint64_t* countToShow);
    // The final count of the last message, when it was repeated and that count not shown;
    // 0 otherwise. The message is forgotten.
    uint64_t End();

  private:
    std::string m_last;
    uint64_t m_same = 0;  // how many times in a row it came
};
