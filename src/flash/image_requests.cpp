// The "PARMS:" and "BL" requests: the image file described and sent block by block.
#include <filesystem>
#include <fstream>
#include <new>
#include <span>
#include <string_view>

#include "flash/block_choice.h"
#include "flash/flash_app.h"
#include "flash/flash_run.h"
#include "flash/flash_texts.h"
#include "flash/flash_window.h"
#include "flash/input_file.h"
#include "flash/parameter_block.h"
#include "flash/suffixed_name.h"
#include "link/serial_link.h"
#include "platform/path_text.h"

namespace {

// For example, block 7 gives "Sending block 7.".
std::string SendingBlockText(uint32_t number) {
    return "Sending block " + std::to_string(number) + ".";
}

}  // namespace

CFlashRun::Flow CFlashRun::HandleParameterRequest() {
    // Both buffers are owned by the context, not by this run, and the block handler reads them
    // later.
    std::unique_ptr<ParameterBlock>& parameters = m_context.buffers.parameters;
    std::unique_ptr<std::vector<uint8_t>>& image = m_context.buffers.image;
    // The old block is freed before the new one is made, so the two are never held at once; if the
    // new allocation fails, parameters stays empty.
    parameters.reset();
    try {
        parameters = std::make_unique<ParameterBlock>();
    } catch (const std::bad_alloc&) {
        return End(RunEnding::AllocationFailed);
    }
    // The old image is dropped before the new file is examined, so a failure below leaves no
    // earlier image for a later block request.
    image.reset();

    const std::string& setting = m_app.GetImageFile();
    if (setting.empty()) {
        // An empty value is kept as it is written, so the file name is the suffix alone.
        m_report.ShowProblem(run_reason::EmptySetting("Image", m_app.Settings().FilePath()));
    }
    const std::string name = WithSuffix(setting, m_suffix);
    m_sendingFile = name;
    m_report.SetSendingFile(name);
    const std::string unusable = UnusableInputFile(name, true);
    // The reason from UnusableInputFile is passed in, so End shows it as it is.
    if (!unusable.empty()) return End(RunEnding::ImageOpenFailed, 0, unusable);
    std::ifstream file(PathFromText(name), std::ios::binary);
    std::error_code sizeError;
    const uintmax_t size = std::filesystem::file_size(PathFromText(name), sizeError);
    // An open failure and a size failure both end with no reason passed in, so WhyItEnded asks the
    // system why the file cannot be opened.
    if (!file || sizeError) return End(RunEnding::ImageOpenFailed);

    // Checked before the buffer exists, so an oversized image costs no memory.
    const int32_t blockSize = m_app.GetBlockSize();
    const std::string problem = CheckImageLayout(size, blockSize);
    if (!problem.empty()) {
        return End(RunEnding::ImageLayoutRefused, 0,
                   run_reason::LayoutRefused(problem, m_report.Sent()));
    }

    try {
        // The buffer may be larger than the file. The vector's size constructor zero-fills it, so
        // any padding past the file's bytes is zero.
        image = std::make_unique<std::vector<uint8_t>>(PaddedImageSize(size));
    } catch (const std::bad_alloc&) {
        return End(RunEnding::AllocationFailed);
    }
    file.read(reinterpret_cast<char*>(image->data()), static_cast<std::streamsize>(size));
    // After a short read the image is dropped, so no block request can send partial data.
    if (static_cast<uintmax_t>(file.gcount()) != size) {
        image.reset();
        return End(RunEnding::ImageReadFailed);
    }

    *parameters =
        BuildParameterBlock(std::span(image->data(), size), static_cast<uint32_t>(blockSize),
                            static_cast<uint32_t>(m_app.GetBaseAddress()));
    // Each block's length goes to the tally, so the whole run's progress knows how large every
    // block is.
    std::vector<uint32_t> lengths(ParameterBlockCount(*parameters));
    for (uint32_t i = 0; i < lengths.size(); ++i) lengths[i] = ParameterBlockLength(*parameters, i);
    m_report.Tally().ImageDescribed(std::move(lengths));
    m_window.OnFlashFile(name);
    m_window.OnFlashStatus(std::string(flash_text::kSendingFile));
    // The lambda captures by reference and runs within Transfer, while parameters still points at
    // the block that was just built.
    return Transfer(RunPhase::SendingParameters, parameters->size(), 0, *parameters, [&] {
        return m_link->SendXmodemBuffer(parameters->data(),
                                        static_cast<int32_t>(parameters->size()));
    });
}

CFlashRun::Flow CFlashRun::HandleBlockRequest() {
    // A view of the fixed kTagLength bytes of the received tag, which is not necessarily
    // null-terminated.
    const std::string_view tag(reinterpret_cast<const char*>(m_reader->Received().Tag()),
                               CReceiveWindow::kTagLength);
    const std::vector<uint8_t>* image = m_context.buffers.image.get();
    const BlockChoice choice =
        ChooseBlock(tag, m_app.GetBlockSize(), m_context.buffers.parameters.get(), image);
    switch (choice.verdict) {
        case BlockChoice::Verdict::RefuseLayout:
            // A layout refusal ends the run; a plain refusal is handled like an unsupported
            // request and may let the run go on.
            return End(RunEnding::ImageLayoutRefused, 0,
                       run_reason::LayoutRefused(choice.reason, m_report.Sent()));
        case BlockChoice::Verdict::Refuse:
            return Refuse(choice.reason);
        case BlockChoice::Verdict::Send:
            break;
    }
    m_window.OnFlashFile(SendingBlockText(choice.index));
    m_window.OnFlashStatus(std::string(flash_text::kSendingImageBlock));
    const std::span<const uint8_t> data(image->data() + choice.offset, choice.length);
    return Transfer(RunPhase::SendingBlock, choice.length, choice.index, data, [&] {
        return m_link->SendXmodemBuffer(data.data(), static_cast<int32_t>(data.size()));
    });
}
