// The Windows platform layer and the program's resources, against the real system.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "flash/flash_texts.h"
#include "flash/ui_call_queue.h"
#include "link/link_status.h"
#include "platform/file_kind.h"
#include "platform/instance_lock.h"
#include "platform/port_path.h"
#include "platform/system_error_text.h"
#include "ui/version_string.h"
#include "ui/win32/resource_ids.h"

namespace {

// LoadStringA returns the number of characters copied, not counting the terminator, or 0 when the
// string is missing, which yields an empty result. Longer texts are cut to 255 characters.
std::string ResourceString(UINT id) {
    char text[256] = {};
    const int length = LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
    return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

// Port names are upper-cased and lose leading zeros ("com012" becomes COM12). COM7 follows the
// mapping, other names pass through unchanged, and a full device path is left as it is.
TEST(Win32Platform, PortNamesOpenThroughTheDeviceNamespace) {
    // COM7 stands for another port in the settings; no other name is mapped.
    const ComPortMapping mapping = [](const std::string& key) -> std::optional<std::string> {
        if (key == "COM7") return "CNCB0";
        return std::nullopt;
    };
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"COM1", "\\\\.\\COM1"},        {"COM10", "\\\\.\\COM10"}, {"com012", "\\\\.\\COM12"},
        {"COM7", "\\\\.\\CNCB0"},       {"CNCA0", "\\\\.\\CNCA0"}, {"COM0", "\\\\.\\COM0"},
        {"\\\\.\\COM3", "\\\\.\\COM3"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolvePortPath(c.name, mapping), c.path) << c.name;
    EXPECT_EQ(ResolvePortPath("COM2", nullptr), "\\\\.\\COM2");
}

// An empty kind means a regular file, or nothing at all. Reserved device names match regardless of
// case, a trailing dot, blanks before the extension, an extension or the folder part. "NULL" and
// "COM10" are not reserved names.
TEST(Win32Platform, OnlyRegularDiskFilesCountAsFiles) {
    char folder[MAX_PATH] = {};
    ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
    const std::string file = std::string(folder) + "orvane_file_kind.bin";
    const HANDLE made = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    const struct {
        std::string path;
        std::string kind;  // empty: a file (or nothing at all)
    } cases[] = {
        {file, ""},
        {std::string(folder) + "orvane_no_such_file.bin", ""},
        {"NULL.bin", ""},
        {"COM10", ""},
        {folder, "a folder"},
        {"NUL", "NUL, a device name that Windows keeps in every folder"},
        {"nul.txt", "NUL, a device name that Windows keeps in every folder"},
        {"Con", "CON, a device name that Windows keeps in every folder"},
        {"PRN.", "PRN, a device name that Windows keeps in every folder"},
        {"aux .dat", "AUX, a device name that Windows keeps in every folder"},
        {std::string(folder) + "COM1.bin",
         "COM1, a device name that Windows keeps in every folder"},
        {"C:/work/lpt9", "LPT9, a device name that Windows keeps in every folder"},
        {"\\\\.\\COM1", "a device path (\\\\.\\)"},
        {"//./PhysicalDrive0", "a device path (\\\\.\\)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NotARegularFile(c.path), c.kind);
    }
    DeleteFileA(file.c_str());
}

TEST(Win32Platform, SecondTakerOfTheInstanceLockSeesItExists) {
    // The first taking finds the lock free unless a program runs beside the tests.
    const int first = TakeInstanceLock();
    EXPECT_TRUE(first == 0 || first == kInstanceLockHeld) << first;
    EXPECT_EQ(TakeInstanceLock(), kInstanceLockHeld);
    // The held result is the system's ERROR_ALREADY_EXISTS code itself.
    EXPECT_EQ(kInstanceLockHeld, ERROR_ALREADY_EXISTS);
}

TEST(Win32Platform, SystemErrorTextEndsInOneLineEndForTheTextStream) {
    const std::string text = SystemErrorText(ERROR_ALREADY_EXISTS);
    char system[512] = {};
    // Language 0 lets the system choose the message language. The system text ends in "\r\n",
    // which SystemErrorText must turn into a single "\n".
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   ERROR_ALREADY_EXISTS, 0, system, sizeof system, nullptr);
    std::string expected = system;
    ASSERT_GE(expected.size(), 2u);
    ASSERT_EQ(expected.substr(expected.size() - 2), "\r\n");
    expected.replace(expected.size() - 2, 2, "\n");
    EXPECT_EQ(text, expected);
}

TEST(Win32Platform, WakeHookLetsAMessageLoopServeTheWorker) {
    CUiCallQueue queue;
    const DWORD uiThread = GetCurrentThreadId();
    constexpr UINT kWake = WM_APP + 7;
    MSG message;
    // Win32 creates a thread's message queue only on the first message call. Without this peek,
    // PostThreadMessageA from the worker could fail because there is no queue yet.
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);  // this thread now has a queue
    queue.SetWakeHook([uiThread] { PostThreadMessageA(uiThread, kWake, 0, 0); });

    std::atomic<int> served{0};
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) queue.Send([&] { ++served; });
    });
    int ran = 0;
    // Each wake message runs whatever calls are pending and adds their count to ran, until all
    // three are served. Other messages are ignored.
    while (ran < 3 && GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message == kWake) ran += queue.RunPending();
    }
    worker.join();
    // The hook is cleared only after the worker has joined, so no Send can still call it.
    queue.SetWakeHook(nullptr);
    EXPECT_EQ(served.load(), 3);
}

TEST(Win32Resources, FileVersionComesFromTheVersionResource) {
    EXPECT_EQ(GetFileVersionString(), "1.1.0.3");
    // This query answers every path except the translation list, so the lookup must use its
    // fallback path and get "x".
    const VersionQuery query = [](const std::string& path) -> std::optional<std::string> {
        return path == "\\VarFileInfo\\Translation" ? std::optional<std::string>()
                                                    : std::optional<std::string>("x");
    };
    // Without a translation list the user's language with code page 04B0 is looked up.
    const LANGID language = GetUserDefaultLangID();
    std::string asked;
    // This query answers nothing, so the lookup returns empty, and the last path other than the
    // translation list is recorded.
    const VersionQuery recording = [&](const std::string& path) -> std::optional<std::string> {
        if (path != "\\VarFileInfo\\Translation") asked = path;
        return std::nullopt;
    };
    EXPECT_EQ(LookUpVersionString(recording, "FileVersion"), "");
    char expected[64];
    // %04X prints the language as four hexadecimal digits. For example, language 0x0409 gives
    // "\StringFileInfo\040904B0\FileVersion".
    std::snprintf(expected, sizeof expected, "\\StringFileInfo\\%04X04B0\\FileVersion", language);
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(LookUpVersionString(query, "FileVersion"), "x");
}

TEST(Win32Resources, StringTableHoldsTheTextsTheProgramUses) {
    EXPECT_EQ(ResourceString(IDS_ABOUTBOX), "&About OrvaneFlash...");
    EXPECT_EQ(ResourceString(IDS_WAKE_UP), flash_text::kWakeUp);
    EXPECT_EQ(ResourceString(IDS_WAITING_FOR_REQUEST), flash_text::kWaitingForRequest);
    EXPECT_EQ(ResourceString(IDS_SENDING_FILE), flash_text::kSendingFile);
    EXPECT_EQ(ResourceString(IDS_SENDING_IMAGE_BLOCK), flash_text::kSendingImageBlock);
    EXPECT_EQ(ResourceString(IDS_FLASH_COMPLETE), flash_text::kFlashComplete);
    EXPECT_EQ(ResourceString(IDS_DOWNLOAD_COMMAND), flash_text::kDownloadCommand);
    EXPECT_EQ(ResourceString(IDS_CAPTION_FORMAT), "%s-%s");
    EXPECT_EQ(ResourceString(IDS_REPROGRAM), "Reprogram");
    EXPECT_EQ(ResourceString(IDS_STOP), "Stop");
    EXPECT_EQ(ResourceString(IDS_IDLE), "Idle");
    EXPECT_EQ(ResourceString(IDS_DEFAULT_ALGORITHM), "flash.bin");
    EXPECT_EQ(ResourceString(IDS_DEFAULT_IMAGE), "source.bin");
    // Every status code from 0 through LINK_INVALID_CONTROL_CHAR must have a resource string at id
    // 116 plus the code, equal to WorkerStatusText for that code.
    for (int32_t code = 0; code <= LINK_INVALID_CONTROL_CHAR; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ResourceString(116 + static_cast<UINT>(code)), WorkerStatusText(code));
    }
}

TEST(Win32Resources, IconAndAboutPictureAreInTheProgram) {
    const HMODULE program = GetModuleHandleA(nullptr);
    EXPECT_NE(LoadIconA(program, MAKEINTRESOURCEA(IDR_MAINFRAME)), nullptr);
    const HANDLE picture =
        LoadImageA(program, MAKEINTRESOURCEA(IDB_ABOUT_PICTURE), IMAGE_BITMAP, 0, 0, 0);
    ASSERT_NE(picture, nullptr);
    BITMAP info{};
    // GetObjectA fills the BITMAP with the picture's size in pixels.
    GetObjectA(picture, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 144);
    EXPECT_EQ(info.bmHeight, 55);
    // Without LR_SHARED, the caller owns the loaded bitmap and must free it with DeleteObject.
    DeleteObject(picture);
}

}  // namespace
