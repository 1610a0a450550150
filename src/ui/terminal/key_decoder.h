#pragma once
// Turns the bytes a terminal sends into keys: plain characters, Enter, Escape, the arrows
// and Ctrl-C. A lone Escape is only known once no sequence follows it (see Flush).

#include <string>
#include <string_view>
#include <vector>

enum class KeyCode { Character, Enter, Escape, Up, Down, Left, Right, Interrupt };

struct Key {
    KeyCode code;
    char character = 0;  // for KeyCode::Character
    bool operator==(const Key&) const = default;
};

class CKeyDecoder {
  public:
    std::vector<Key> Feed(std::string_view bytes);
    // True while an Escape waits to learn whether a sequence follows.
    bool Pending() const { return !m_sequence.empty(); }
    // Nothing followed in time: a pending Escape was the Escape key itself.
    std::vector<Key> Flush();

  private:
    void TakeSequenceByte(char byte, std::vector<Key>& keys);

    std::string m_sequence;  // an escape sequence read so far
};
