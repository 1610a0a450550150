// The "PARMS:" and "BL" requests: the image file described and sent block by block.
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <span>

#include "flash/flash_app.h"
#include "flash/flash_run.h"
#include "flash/flash_texts.h"
#include "flash/flash_window.h"
#include "flash/input_file.h"
#include "flash/parameter_block.h"
#include "flash/request_tag.h"
#include "flash/suffixed_name.h"
#include "link/serial_link.h"
#include "platform/path_text.h"

namespace {

std::string SendingBlockText(long number) {
    return "Sending block " + std::to_string(number) + ".";
}

}  // namespace

CFlashRun::Flow CFlashRun::HandleParameterRequest() {
    std::unique_ptr<ParameterBlock>& parameters = m_context.buffers.parameters;
    std::unique_ptr<std::vector<uint8_t>>& image = m_context.buffers.image;
    parameters.reset();
    try {
        parameters = std::make_unique<ParameterBlock>();
    } catch (const std::bad_alloc&) {
        return End(RunEnding::AllocationFailed);
    }
    image.reset();

    const std::string& setting = m_app.GetImageFile();
    if (setting.empty()) ReportEmptySetting("Image");
    const std::string name = WithSuffix(setting, m_suffix);
    m_sendingFile = name;
    const std::string unusable = UnusableInputFile(name, true);
    if (!unusable.empty()) return End(RunEnding::ImageOpenFailed, 0, unusable);
    std::ifstream file(PathFromText(name), std::ios::binary);
    std::error_code sizeError;
    const uintmax_t size = std::filesystem::file_size(PathFromText(name), sizeError);
    if (!file || sizeError) return End(RunEnding::ImageOpenFailed);

    // Checked before the buffer exists, so an oversized image costs no memory.
    const int32_t blockSize = m_app.GetBlockSize();
    const std::string problem = CheckImageLayout(size, blockSize);
    if (!problem.empty()) return RefuseImageLayout(problem);

    try {
        image = std::make_unique<std::vector<uint8_t>>(PaddedImageSize(size));
    } catch (const std::bad_alloc&) {
        return End(RunEnding::AllocationFailed);
    }
    file.read(reinterpret_cast<char*>(image->data()), static_cast<std::streamsize>(size));
    if (static_cast<uintmax_t>(file.gcount()) != size) {
        image.reset();
        return End(RunEnding::ImageReadFailed);
    }

    *parameters =
        BuildParameterBlock(std::span(image->data(), size), static_cast<uint32_t>(blockSize),
                            static_cast<uint32_t>(m_app.GetBaseAddress()));
    std::vector<uint32_t> lengths(ParameterBlockCount(*parameters));
    for (uint32_t i = 0; i < lengths.size(); ++i) lengths[i] = ParameterBlockLength(*parameters, i);
    m_tally.ImageDescribed(std::move(lengths));
    m_window.OnFlashFile(name);
    m_window.OnFlashStatus(std::string(flash_text::kSendingFile));
    return Transfer(RunPhase::SendingParameters, parameters->size(), 0, *parameters, [&] {
        return m_link->SendXmodemBuffer(parameters->data(),
                                        static_cast<int32_t>(parameters->size()));
    });
}

CFlashRun::Flow CFlashRun::HandleBlockRequest() {
    const int32_t blockSize = m_app.GetBlockSize();
    const std::string problem = CheckImageLayout(0, blockSize);
    if (!problem.empty()) return RefuseImageLayout(problem);

    const std::optional<long> parsed = BlockNumber(m_received.Tag());
    if (!parsed) {
        return RefuseBlockRequest(run_reason::BlockWithoutNumber(std::string(
            reinterpret_cast<const char*>(m_received.Tag()), CReceiveWindow::kTagLength)));
    }
    const long number = *parsed;
    const ParameterBlock* parameters = m_context.buffers.parameters.get();
    const std::vector<uint8_t>* image = m_context.buffers.image.get();
    if (parameters == nullptr || image == nullptr) {
        return RefuseBlockRequest(run_reason::BlockBeforeParameters(number));
    }
    const uint32_t count = ParameterBlockCount(*parameters);
    if (number < 0 || static_cast<uint64_t>(number) >= count) {
        return RefuseBlockRequest(run_reason::BlockOutOfRange(number, count));
    }
    const uint32_t index = static_cast<uint32_t>(number);
    const uint32_t length = ParameterBlockLength(*parameters, index);
    const size_t offset = static_cast<size_t>(index) * static_cast<size_t>(blockSize);
    if (offset + length > image->size()) {
        return RefuseBlockRequest(run_reason::BlockOutsideImage(number));
    }

    m_window.OnFlashFile(SendingBlockText(number));
    m_window.OnFlashStatus(std::string(flash_text::kSendingImageBlock));
    const std::span<const uint8_t> data(image->data() + offset, length);
    return Transfer(RunPhase::SendingBlock, length, index, data, [&] {
        return m_link->SendXmodemBuffer(image->data() + offset, static_cast<int32_t>(length));
    });
}

CFlashRun::Flow CFlashRun::RefuseBlockRequest(const std::string& reason) {
    m_refusal = reason;
    return HandleTransferResult(LINK_UNSUPPORTED_COMMAND);
}

CFlashRun::Flow CFlashRun::RefuseImageLayout(const std::string& reason) {
    return End(RunEnding::ImageLayoutRefused, 0, run_reason::LayoutRefused(reason, Sent()));
}
