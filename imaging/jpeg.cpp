#include "imaging/jpeg.h"

#include "imaging/rgb_check.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <utility>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace dovrel::imaging {
namespace {

// libjpeg reports errors by calling error_exit, which must not return. We
// longjmp back to the C++ frame that made the libjpeg call and throw from
// there, so no exception ever crosses libjpeg's C frames (the library is
// not built to unwind) and no C++ destructor is skipped: the frames the
// jump leaves are libjpeg's and our own trivial callbacks.
struct ErrorManager {
    jpeg_error_mgr manager{};  // first: libjpeg hands back a pointer to it
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX]{};
};

ErrorManager& ErrorsOf(j_common_ptr cinfo) {
    return *reinterpret_cast<ErrorManager*>(cinfo->err);
}

[[noreturn]] void ExitWithError(j_common_ptr cinfo) {
    ErrorManager& errors = ErrorsOf(cinfo);
    (*cinfo->err->format_message)(cinfo, errors.message);
    std::longjmp(errors.jump, 1);
}

// Warnings that mean picture data is missing or damaged. libjpeg goes on
// and fills the gap with grey; we refuse the stream instead, so a truncated
// or corrupt file never becomes a silently damaged picture. Other warnings
// (stray bytes between markers, unknown JFIF or Adobe versions) leave the
// picture whole and are ignored.
bool LosesPictureData(int code) {
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
        return true;
    default:
        return false;
    }
}

void EmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    if (LosesPictureData(cinfo->err->msg_code)) ExitWithError(cinfo);
    ++cinfo->err->num_warnings;
}

void OutputNothing(j_common_ptr) {}

jpeg_error_mgr* InstallErrorManager(ErrorManager& errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = ExitWithError;
    errors.manager.emit_message = EmitMessage;
    errors.manager.output_message = OutputNothing;
    return &errors.manager;
}

// Runs libjpeg calls; an error inside them comes out as JpegError. The body
// must not create objects with destructors that are alive while it calls
// libjpeg. C++ exceptions thrown by the body itself pass through normally.
template <typename Body>
void Guarded(ErrorManager& errors, Body&& body) {
    if (setjmp(errors.jump) != 0) throw JpegError(errors.message);
    body();
}

class Decompression {
public:
    explicit Decompression(std::string_view jpeg) {
        cinfo_.err = InstallErrorManager(errors_);
        try {
            Run([&] {
                jpeg_create_decompress(&cinfo_);
                jpeg_mem_src(&cinfo_, reinterpret_cast<const unsigned char*>(jpeg.data()),
                             static_cast<unsigned long>(jpeg.size()));
            });
        } catch (...) {
            jpeg_destroy_decompress(&cinfo_);
            throw;
        }
    }
    ~Decompression() { jpeg_destroy_decompress(&cinfo_); }
    Decompression(const Decompression&) = delete;
    Decompression& operator=(const Decompression&) = delete;

    template <typename Body>
    void Run(Body&& body) {
        Guarded(errors_, std::forward<Body>(body));
    }
    jpeg_decompress_struct& cinfo() { return cinfo_; }

private:
    ErrorManager errors_;
    jpeg_decompress_struct cinfo_{};
};

// Refuses, before anything is allocated for it, a picture whose decoded
// copy or whole-picture coefficient buffer would be unreasonably large.
void CheckDecodedSize(jpeg_decompress_struct& cinfo) {
    const std::int64_t width = cinfo.image_width;
    const std::int64_t height = cinfo.image_height;
    if (width > kMaxJpegDimension || height > kMaxJpegDimension || width * height > kMaxDecodedPixels) {
        throw JpegError("Picture too large to decode: " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels");
    }
    if (!jpeg_has_multiple_scans(&cinfo)) return;
    std::int64_t coefficientBytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& component = cinfo.comp_info[c];
        coefficientBytes += (std::int64_t{component.width_in_blocks} + component.h_samp_factor) *
                            (std::int64_t{component.height_in_blocks} + component.v_samp_factor) *
                            std::int64_t{DCTSIZE2} * std::int64_t{sizeof(JCOEF)};
    }
    if (coefficientBytes > kMaxCoefficientBytes) {
        throw JpegError("Picture too large to decode: " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels in " + std::to_string(cinfo.num_components) +
                        " components, progressive");
    }
}

// CMYK as Adobe writes it stores 255 - ink ("inverted"); plain CMYK
// stores the ink. Adobe YCCK comes out of libjpeg as inverted CMYK too.
void AppendCmykAsRgb(const JSAMPLE* cmyk, std::size_t count, bool inverted, std::uint8_t* rgb) {
    for (std::size_t i = 0; i < count; ++i, cmyk += 4, rgb += 3) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        rgb[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
        rgb[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        rgb[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    }
}

// Compressed bytes go straight into a std::string that grows as needed.
struct StringDestination {
    jpeg_destination_mgr manager{};  // first: libjpeg hands back a pointer to it
    std::string* out = nullptr;
    std::size_t initialSize = 0;
};

StringDestination& DestinationOf(j_compress_ptr cinfo) {
    return *reinterpret_cast<StringDestination*>(cinfo->dest);
}

bool ResizeNoThrow(std::string& text, std::size_t size) noexcept {
    try {
        text.resize(size);
        return true;
    } catch (...) {
        return false;
    }
}

void InitDestination(j_compress_ptr cinfo) {
    StringDestination& destination = DestinationOf(cinfo);
    if (!ResizeNoThrow(*destination.out, destination.initialSize)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    destination.manager.next_output_byte = reinterpret_cast<JOCTET*>(destination.out->data());
    destination.manager.free_in_buffer = destination.out->size();
}

// Called when the whole buffer is full.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    StringDestination& destination = DestinationOf(cinfo);
    const std::size_t used = destination.out->size();
    if (!ResizeNoThrow(*destination.out, used * 2)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    destination.manager.next_output_byte = reinterpret_cast<JOCTET*>(destination.out->data()) + used;
    destination.manager.free_in_buffer = destination.out->size() - used;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    StringDestination& destination = DestinationOf(cinfo);
    destination.out->resize(destination.out->size() - destination.manager.free_in_buffer);
}

class Compression {
public:
    Compression(std::string& out, std::size_t initialSize) {
        cinfo_.err = InstallErrorManager(errors_);
        try {
            Run([&] { jpeg_create_compress(&cinfo_); });
        } catch (...) {
            jpeg_destroy_compress(&cinfo_);
            throw;
        }
        destination_.out = &out;
        destination_.initialSize = std::max<std::size_t>(initialSize, 4096);
        destination_.manager.init_destination = InitDestination;
        destination_.manager.empty_output_buffer = EmptyOutputBuffer;
        destination_.manager.term_destination = TermDestination;
        cinfo_.dest = &destination_.manager;
    }
    ~Compression() { jpeg_destroy_compress(&cinfo_); }
    Compression(const Compression&) = delete;
    Compression& operator=(const Compression&) = delete;

    template <typename Body>
    void Run(Body&& body) {
        Guarded(errors_, std::forward<Body>(body));
    }
    jpeg_compress_struct& cinfo() { return cinfo_; }

private:
    ErrorManager errors_;
    StringDestination destination_;
    jpeg_compress_struct cinfo_{};
};

// Rows handed to libjpeg per call.
constexpr int kBatchRows = 16;

}  // namespace

JpegInfo ReadJpegHeader(std::string_view jpeg) {
    Decompression session(jpeg);
    jpeg_decompress_struct& cinfo = session.cinfo();
    session.Run([&] { jpeg_read_header(&cinfo, TRUE); });
    return JpegInfo{static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height),
                    cinfo.num_components};
}

RgbImage DecodeJpeg(std::string_view jpeg) {
    Decompression session(jpeg);
    jpeg_decompress_struct& cinfo = session.cinfo();
    session.Run([&] {
        jpeg_read_header(&cinfo, TRUE);
        CheckDecodedSize(cinfo);
    });
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool inverted = cmyk && cinfo.saw_Adobe_marker;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // A safety net behind CheckDecodedSize: libjpeg refuses whole-picture
    // buffers beyond this instead of allocating them.
    cinfo.mem->max_memory_to_use = static_cast<long>(kMaxCoefficientBytes + (std::int64_t{64} << 20));
    session.Run([&] { jpeg_start_decompress(&cinfo); });

    RgbImage image;
    image.width = static_cast<int>(cinfo.output_width);
    image.height = static_cast<int>(cinfo.output_height);
    const std::size_t width = cinfo.output_width;
    const std::size_t rowBytes = width * 3;
    // Reserved, not filled: pages are touched only as rows arrive, so a
    // stream that declares a big picture and then ends costs little.
    image.pixels.reserve(rowBytes * cinfo.output_height);
    std::vector<JSAMPLE> cmykRows(cmyk ? width * 4 * kBatchRows : 0);

    JSAMPROW rows[kBatchRows];
    while (cinfo.output_scanline < cinfo.output_height) {
        const std::size_t wanted =
            std::min<std::size_t>(kBatchRows, cinfo.output_height - cinfo.output_scanline);
        const std::size_t oldSize = image.pixels.size();
        image.pixels.resize(oldSize + wanted * rowBytes);
        for (std::size_t i = 0; i < wanted; ++i) {
            rows[i] = cmyk ? cmykRows.data() + i * width * 4 : image.pixels.data() + oldSize + i * rowBytes;
        }
        JDIMENSION got = 0;
        session.Run([&] { got = jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(wanted)); });
        if (got == 0) throw JpegError("Premature end of JPEG file");  // cannot happen with an in-memory source
        image.pixels.resize(oldSize + got * rowBytes);
        if (cmyk) AppendCmykAsRgb(cmykRows.data(), got * width, inverted, image.pixels.data() + oldSize);
    }
    // jpeg_finish_decompress is left out on purpose: every row is here, and
    // it would only look for the end marker, refusing a complete picture
    // whose file lacks its last two bytes.
    return image;
}

std::string EncodeJpeg(const RgbImage& image, int quality) {
    CheckRgbImage(image);
    std::string out;
    const std::size_t pixelCount = image.pixels.size() / 3;
    Compression session(out, pixelCount / 4);
    jpeg_compress_struct& cinfo = session.cinfo();
    session.Run([&] {
        cinfo.image_width = static_cast<JDIMENSION>(image.width);
        cinfo.image_height = static_cast<JDIMENSION>(image.height);
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
        jpeg_start_compress(&cinfo, TRUE);
    });
    const std::size_t rowBytes = std::size_t(image.width) * 3;
    // libjpeg does not write through the row pointers it is given.
    auto* pixels = const_cast<JSAMPLE*>(image.pixels.data());
    JSAMPROW rows[kBatchRows];
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::size_t count = std::min<std::size_t>(kBatchRows, cinfo.image_height - cinfo.next_scanline);
        for (std::size_t i = 0; i < count; ++i) rows[i] = pixels + (cinfo.next_scanline + i) * rowBytes;
        session.Run([&] { jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count)); });
    }
    session.Run([&] { jpeg_finish_compress(&cinfo); });
    if (out.capacity() > out.size() + out.size() / 4) out.shrink_to_fit();
    return out;
}

std::string ReencodeUpright(std::string_view jpeg, int quality) {
    const int orientation = ReadExifOrientation(jpeg);
    // The decoded picture is moved through; only a rotation holds a second
    // copy, and only while it runs.
    const RgbImage upright = ApplyOrientation(DecodeJpeg(jpeg), orientation);
    return EncodeJpeg(upright, quality);
}

}  // namespace dovrel::imaging
