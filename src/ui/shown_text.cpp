/*
 * Makes outside text fit to show: control bytes are replaced line by line before PrintableText
 * handles the rest, and ShownLines splits on line ends first.
 */
#include "ui/shown_text.h"

#include "flash/printable_text.h"

std::string ShownLine(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        if (c == '\t') c = ' ';
        // A tab has already become a blank, so this test passes it; bytes of 0x80 and above go on
        // to PrintableText unchanged here.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return PrintableText(shown);
}

std::string ShownLines(std::string_view text) {
    std::string shown;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        shown += ShownLine(text.substr(start, i - start)) + "\n";
        // CR LF counts as one line end, so "a\r\nb" gives "a\nb", while "a\n\rb" gives "a\n\nb".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return shown + ShownLine(text.substr(start));
}
