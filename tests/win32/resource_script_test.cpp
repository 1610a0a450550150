// The dialog templates of the resource script against the layouts as data
// (ui/dialog_templates.h): same size, caption, style, font and controls, in order.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "ui/dialog_templates.h"

namespace {

// One control statement of the script, held in the same terms as DialogControl so the test
// compares them field by field. A CONTROL whose class and style match none of the recognised cases
// keeps the default kind Label.
struct ScriptControl {
    int id = 0;
    ControlKind kind = ControlKind::Label;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;
    // Both flags are found by searching the control's whole style text for the flag name, not by
    // parsing the flags.
    bool startsGroup = false;
    bool noPrefix = false;
};

// The style texts are kept raw; the tests only search them for flag names.
struct ScriptDialog {
    int cx = 0, cy = 0;
    std::string style;
    std::string exStyle;
    std::string caption;
    std::string fontName;
    int fontPoints = 0;
    std::vector<ScriptControl> controls;
};

// Splits a statement's arguments at commas outside quotes, trimmed.
std::vector<std::string> Arguments(const std::string& text) {
    // Starting with one empty part means text without commas gives one argument, and empty text
    // gives one empty argument. For example, `"a, b", 7` splits into `"a, b"` and `7`, because the
    // comma inside the quotes does not split.
    std::vector<std::string> parts(1);
    bool quoted = false;
    for (const char c : text) {
        // The quote character stays in the argument; Unquoted removes it later.
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    for (std::string& part : parts) {
        part.erase(0, part.find_first_not_of(" \t"));
        // Trailing "\r" is trimmed too, since getline leaves it on lines that end in CR LF. An
        // all-blank part is already empty after the first erase, and npos + 1 wraps to 0, so this
        // erase leaves it empty.
        part.erase(part.find_last_not_of(" \t\r") + 1);
    }
    return parts;
}

std::string Unquoted(const std::string& text) {
    // When the text opens with a quote, one character is cut from each end, and the last one is
    // taken as the closing quote.
    return text.size() >= 2 && text.front() == '"' ? text.substr(1, text.size() - 2) : text;
}

int Number(const std::string& text) {
    if (text == "IDOK") return 1;
    if (text == "IDCANCEL") return 2;
    // IDOK and IDCANCEL have the values windows.h gives them. With base 0, stoi accepts decimal,
    // 0x hexadecimal and leading-zero octal. Any other symbol throws, and the exception fails the
    // running test.
    return std::stoi(text, nullptr, 0);
}

// The arguments come in a fixed order: text and id first; then, for CONTROL only, window class and
// style; then x, y, cx, cy. For example, `PUSHBUTTON "Stop", 5, 10, 20, 50, 14, WS_GROUP` gives
// text Stop, id 5, x 10, y 20, cx 50, cy 14 and startsGroup true.
ScriptControl ParseControl(const std::string& keyword, const std::vector<std::string>& args) {
    ScriptControl control;
    size_t next = 0;
    control.text = Unquoted(args[next++]);
    control.id = Number(args[next++]);
    std::string style;
    if (keyword == "CONTROL") {
        const std::string windowClass = Unquoted(args[next++]);
        style = args[next++];
        // The class is checked before the style, so a progress bar is recognised whatever its
        // style says.
        if (windowClass == "msctls_progress32") {
            control.kind = ControlKind::ProgressBar;
        } else if (style.find("BS_AUTORADIOBUTTON") != std::string::npos) {
            control.kind = ControlKind::RadioButton;
        } else if (style.find("SS_BITMAP") != std::string::npos) {
            control.kind = ControlKind::Picture;
            control.text.clear();  // the picture's resource, not a text
        }
    } else {
        static const std::map<std::string, ControlKind> kinds = {
            {"LTEXT", ControlKind::Label},
            {"CTEXT", ControlKind::CentredLabel},
            {"PUSHBUTTON", ControlKind::PushButton},
            {"DEFPUSHBUTTON", ControlKind::DefaultButton}};
        // at() throws std::out_of_range for a keyword outside this table, which fails the test.
        control.kind = kinds.at(keyword);
    }
    control.x = Number(args[next++]);
    control.y = Number(args[next++]);
    control.cx = Number(args[next++]);
    control.cy = Number(args[next++]);
    // Only one argument after the size is taken. For CONTROL it is the extended style; for the
    // other keywords it is the style. Either way it joins the text that is searched for WS_GROUP
    // and SS_NOPREFIX.
    if (next < args.size()) style += "|" + args[next];
    control.startsGroup = style.find("WS_GROUP") != std::string::npos;
    control.noPrefix = style.find("SS_NOPREFIX") != std::string::npos;
    return control;
}

// The script is read line by line. A header line opens the dialog with its numeric id. Statements
// before BEGIN set the dialog's attributes, statements after BEGIN add controls, and END closes
// the dialog. If the file cannot be opened, the first getline fails and the map comes back empty;
// each parameterised test then fails with "no dialog".
std::map<int, ScriptDialog> ParseDialogs(const std::string& path) {
    std::ifstream file(path);
    std::map<int, ScriptDialog> dialogs;
    // Only numeric ids at the start of the line match. The rest of the line is x, y, cx, cy, so
    // "100 DIALOGEX 0, 0, 320, 200" gives cx 320 and cy 200 from size[2] and size[3].
    const std::regex header(R"(^(\d+)\s+DIALOG(EX)?\s+(.*)$)");
    // The keyword must be upper-case letters. Blank lines, preprocessor lines and lines starting
    // with anything else are skipped.
    const std::regex statement(R"(^\s*([A-Z]+)\b\s*(.*)$)");
    ScriptDialog* current = nullptr;
    bool inBody = false;
    std::string line;
    while (std::getline(file, line)) {
        std::smatch match;
        if (std::regex_match(line, match, header)) {
            // operator[] creates the entry. A second header with the same id reuses that entry,
            // and its controls are appended to the ones already there.
            current = &dialogs[std::stoi(match[1])];
            const std::vector<std::string> size = Arguments(match[3]);
            current->cx = Number(size[2]);
            current->cy = Number(size[3]);
            inBody = false;
            continue;
        }
        // After END, current is null until the next header. So everything between dialogs, such as
        // string tables, is skipped even though inBody is still true.
        if (current == nullptr || !std::regex_match(line, match, statement)) continue;
        const std::string keyword = match[1];
        const std::string rest = match[2];
        if (keyword == "BEGIN") {
            inBody = true;
        } else if (keyword == "END") {
            current = nullptr;
        } else if (!inBody && keyword == "STYLE") {
            current->style = rest;
        } else if (!inBody && keyword == "EXSTYLE") {
            current->exStyle = rest;
        } else if (!inBody && keyword == "CAPTION") {
            current->caption = Unquoted(rest);
        } else if (!inBody && keyword == "FONT") {
            const std::vector<std::string> font = Arguments(rest);
            current->fontPoints = Number(font[0]);
            current->fontName = Unquoted(font[1]);
        } else if (inBody) {
            current->controls.push_back(ParseControl(keyword, Arguments(rest)));
        }
    }
    return dialogs;
}

class ResourceScript : public testing::TestWithParam<const DialogTemplate*> {
  protected:
    // The function-local static parses the script once, and every parameterised instance shares
    // the result.
    static const std::map<int, ScriptDialog>& Dialogs() {
        static const std::map<int, ScriptDialog> dialogs = ParseDialogs(ORVANE_RESOURCE_SCRIPT);
        return dialogs;
    }
};

TEST_P(ResourceScript, DialogAgreesWithItsLayoutData) {
    const DialogTemplate& expected = *GetParam();
    const auto found = Dialogs().find(expected.id);
    ASSERT_NE(found, Dialogs().end()) << "no dialog " << expected.id;
    const ScriptDialog& dialog = found->second;
    EXPECT_EQ(dialog.caption, expected.caption);
    EXPECT_EQ(dialog.cx, expected.cx);
    EXPECT_EQ(dialog.cy, expected.cy);
    EXPECT_EQ(dialog.fontName, expected.fontName);
    EXPECT_EQ(dialog.fontPoints, expected.fontPoints);
    // The two window flags are compared only as the presence of their names in the raw style
    // texts.
    EXPECT_EQ(dialog.style.find("WS_SYSMENU") != std::string::npos, expected.systemMenu);
    EXPECT_EQ(dialog.exStyle.find("WS_EX_APPWINDOW") != std::string::npos, expected.appWindow);
    for (const char* common : {"WS_POPUP", "WS_CAPTION", "DS_MODALFRAME"}) {
        EXPECT_NE(dialog.style.find(common), std::string::npos) << common;
    }
    // Asserting the counts first keeps the index below both sizes in the loop.
    ASSERT_EQ(dialog.controls.size(), expected.controls.size());
    for (size_t i = 0; i < dialog.controls.size(); ++i) {
        const ScriptControl& got = dialog.controls[i];
        const DialogControl& want = expected.controls[i];
        // Every failure inside the loop names the control's index and its expected text.
        SCOPED_TRACE("control " + std::to_string(i) + " \"" + std::string(want.text) + "\"");
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(got.startsGroup, want.startsGroup);
        EXPECT_EQ(got.noPrefix, want.noPrefix);
    }
}

// Visibility is the one style the layout data leaves out: the main dialog and the notice
// show on creation, the other two when they are run.
TEST(ResourceScriptStyles, OnlyTheMainDialogAndTheNoticeAreVisibleFromCreation) {
    const auto dialogs = ParseDialogs(ORVANE_RESOURCE_SCRIPT);
    EXPECT_NE(dialogs.at(IDD_FLASH_UPDATE).style.find("WS_VISIBLE"), std::string::npos);
    EXPECT_NE(dialogs.at(IDD_SEARCHING).style.find("WS_VISIBLE"), std::string::npos);
    EXPECT_EQ(dialogs.at(IDD_PORT_SELECT).style.find("WS_VISIBLE"), std::string::npos);
    EXPECT_EQ(dialogs.at(IDD_ABOUT).style.find("WS_VISIBLE"), std::string::npos);
}

// Test names are built from dialog ids, e.g. "Dialog" followed by the id. googletest rejects
// duplicate parameter names, so the four templates must have distinct ids.
INSTANTIATE_TEST_SUITE_P(Dialogs, ResourceScript,
                         testing::Values(&FlashUpdateTemplate(), &PortSelectTemplate(),
                                         &SearchingTemplate(), &AboutTemplate()),
                         [](const testing::TestParamInfo<const DialogTemplate*>& param) {
                             return "Dialog" + std::to_string(param.param->id);
                         });

}  // namespace
