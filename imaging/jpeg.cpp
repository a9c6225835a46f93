#include "imaging/jpeg.h"

#include "imaging/detail.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <jerror.h>  // after jpeglib.h, which it needs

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
    bool inputEnded = false;  // the source ran out and supplied an end marker
};

ErrorManager& ErrorsOf(j_common_ptr cinfo) { return *reinterpret_cast<ErrorManager*>(cinfo->err); }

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
    case JWRN_MUST_RESYNC: return true;
    default: return false;
    }
}

void EmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    if (LosesPictureData(cinfo->err->msg_code)) {
        // Data missing because the stream ended is a truncated file.
        if (ErrorsOf(cinfo).inputEnded) cinfo->err->msg_code = JWRN_JPEG_EOF;
        ExitWithError(cinfo);
    }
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

// The whole stream in memory. Running out of it is fatal ("Premature end
// of JPEG file"), with one exception: a sequential Huffman-coded picture may
// lack its end marker. Its decoder reads a few bytes ahead and complains
// (JWRN_HIT_MARKER) only when bits it really needs are missing, so there
// we supply the end marker quietly. Arithmetic decoding and multi-scan
// pictures would silently fill missing data with zeros instead.
struct MemorySource {
    jpeg_source_mgr manager{};  // first: libjpeg hands back a pointer to it
    bool mayLackEndMarker = false;
};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    static const JOCTET kEndMarker[2] = {0xFF, JPEG_EOI};
    if (!reinterpret_cast<MemorySource*>(cinfo->src)->mayLackEndMarker) {
        cinfo->err->msg_code = JWRN_JPEG_EOF;
        ExitWithError(reinterpret_cast<j_common_ptr>(cinfo));
    }
    ErrorsOf(reinterpret_cast<j_common_ptr>(cinfo)).inputEnded = true;
    cinfo->src->next_input_byte = kEndMarker;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    while (static_cast<unsigned long>(count) > cinfo->src->bytes_in_buffer) {
        count -= static_cast<long>(cinfo->src->bytes_in_buffer);
        (*cinfo->src->fill_input_buffer)(cinfo);
    }
    cinfo->src->next_input_byte += count;
    cinfo->src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

class Decompression {
public:
    explicit Decompression(std::string_view jpeg) {
        cinfo_.err = InstallErrorManager(errors_);
        try {
            Run([&] {
                jpeg_create_decompress(&cinfo_);
                if (jpeg.empty()) ERREXIT(&cinfo_, JERR_INPUT_EMPTY);
            });
        } catch (...) {
            jpeg_destroy_decompress(&cinfo_);
            throw;
        }
        source_.manager.init_source = InitSource;
        source_.manager.fill_input_buffer = FillInputBuffer;
        source_.manager.skip_input_data = SkipInputData;
        source_.manager.resync_to_restart = jpeg_resync_to_restart;
        source_.manager.term_source = TermSource;
        source_.manager.next_input_byte = reinterpret_cast<const JOCTET*>(jpeg.data());
        source_.manager.bytes_in_buffer = jpeg.size();
        cinfo_.src = &source_.manager;
    }
    ~Decompression() { jpeg_destroy_decompress(&cinfo_); }
    Decompression(const Decompression&) = delete;
    Decompression& operator=(const Decompression&) = delete;

    template <typename Body>
    void Run(Body&& body) {
        Guarded(errors_, std::forward<Body>(body));
    }
    jpeg_decompress_struct& cinfo() { return cinfo_; }
    // Called once the header tells what kind of picture this is.
    void AllowMissingEndMarker() { source_.mayLackEndMarker = !cinfo_.arith_code && !jpeg_has_multiple_scans(&cinfo_); }

private:
    ErrorManager errors_;
    MemorySource source_;
    jpeg_decompress_struct cinfo_{};
};

// Refuses, before anything is allocated for it, a picture whose decoded
// copy or whole-picture coefficient buffer would be unreasonably large.
void CheckDecodedSize(jpeg_decompress_struct& cinfo) {
    const std::int64_t width = cinfo.image_width;
    const std::int64_t height = cinfo.image_height;
    if (width > kMaxJpegDimension || height > kMaxJpegDimension || width * height > kMaxDecodedPixels) {
        throw JpegError("Picture too large to decode: " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels");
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
        throw JpegError("Picture too large to decode: " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels in " + std::to_string(cinfo.num_components) + " components, progressive");
    }
}

// Refuses a stream with more scans than any encoder writes, before the
// decoder runs a pass over the picture for each of them.
void CheckScanCount(std::string_view jpeg, jpeg_decompress_struct& cinfo) {
    if (!jpeg_has_multiple_scans(&cinfo)) return;
    if (CountJpegScans(jpeg) > kMaxJpegScans) {
        throw JpegError("Picture refused: the JPEG stream has more than " + std::to_string(kMaxJpegScans) +
                        " scans, more than any encoder writes");
    }
}

// CMYK as Adobe writes it stores 255 - ink ("inverted"); plain CMYK
// stores the ink. Adobe YCCK comes out of libjpeg as inverted CMYK too.
void CmykToRgb(const JSAMPLE* cmyk, std::size_t count, bool inverted, std::uint8_t* rgb) {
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

// Compressed bytes go into pieces of memory that are not cleared first, and
// into the std::string once whole: clearing a string as large as the input
// and trimming it afterwards cost more than the one copy at the end.
struct StringDestination {
    jpeg_destination_mgr manager{};  // first: libjpeg hands back a pointer to it
    std::string* out = nullptr;
    std::size_t initialSize = 0;
    std::vector<std::unique_ptr<char[]>> pieces;
    std::vector<std::size_t> used;
    std::size_t pieceSize = 0;
};

StringDestination& DestinationOf(j_compress_ptr cinfo) { return *reinterpret_cast<StringDestination*>(cinfo->dest); }

// A fresh piece to write into; false when there is no memory for it.
bool NewPiece(StringDestination& destination) noexcept {
    try {
        destination.pieces.emplace_back(new char[destination.pieceSize]);
        destination.used.push_back(0);
    } catch (...) {
        return false;
    }
    destination.manager.next_output_byte = reinterpret_cast<JOCTET*>(destination.pieces.back().get());
    destination.manager.free_in_buffer = destination.pieceSize;
    return true;
}

void InitDestination(j_compress_ptr cinfo) {
    StringDestination& destination = DestinationOf(cinfo);
    destination.pieces.clear();
    destination.used.clear();
    constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
    destination.pieceSize = std::min(destination.initialSize, kPieceBytes);
    if (!NewPiece(destination)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
}

// Called when the current piece is full.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    StringDestination& destination = DestinationOf(cinfo);
    destination.used.back() = destination.pieceSize;
    if (!NewPiece(destination)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    StringDestination& destination = DestinationOf(cinfo);
    destination.used.back() = destination.pieceSize - destination.manager.free_in_buffer;
    std::size_t total = 0;
    for (const std::size_t size : destination.used) total += size;
    try {
        destination.out->clear();
        destination.out->reserve(total);
        for (std::size_t i = 0; i < destination.pieces.size(); ++i) {
            destination.out->append(destination.pieces[i].get(), destination.used[i]);
            destination.pieces[i].reset();
        }
    } catch (...) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 2);
    }
    destination.pieces.clear();
    destination.used.clear();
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
constexpr std::size_t kBatchRows = 16;

// Decodes a stream into RGB rows, a few at a time.
class RgbRowReader {
public:
    explicit RgbRowReader(std::string_view jpeg) : session_(jpeg) {
        jpeg_decompress_struct& cinfo = session_.cinfo();
        session_.Run([&] {
            jpeg_read_header(&cinfo, TRUE);
            CheckDecodedSize(cinfo);
            CheckScanCount(jpeg, cinfo);
            session_.AllowMissingEndMarker();
        });
        cmyk_ = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
        inverted_ = cmyk_ && cinfo.saw_Adobe_marker;
        cinfo.out_color_space = cmyk_ ? JCS_CMYK : JCS_RGB;
        // A safety net behind CheckDecodedSize: libjpeg refuses whole-picture
        // buffers beyond this instead of allocating them.
        cinfo.mem->max_memory_to_use = static_cast<long>(kMaxCoefficientBytes + (std::int64_t{64} << 20));
        session_.Run([&] { jpeg_start_decompress(&cinfo); });
        if (cmyk_) cmykRows_.resize(std::size_t(cinfo.output_width) * 4 * kBatchRows);
    }

    int width() { return static_cast<int>(session_.cinfo().output_width); }
    int height() { return static_cast<int>(session_.cinfo().output_height); }
    std::size_t rowsLeft() {
        const jpeg_decompress_struct& cinfo = session_.cinfo();
        return cinfo.output_height - cinfo.output_scanline;
    }

    // Decodes up to count (at most kBatchRows) rows of width * 3 bytes into
    // rgb; returns how many it decoded, at least one while rows are left.
    std::size_t Read(std::uint8_t* rgb, std::size_t count) {
        jpeg_decompress_struct& cinfo = session_.cinfo();
        const std::size_t width = cinfo.output_width;
        count = std::min({count, kBatchRows, rowsLeft()});
        JSAMPROW rows[kBatchRows];
        for (std::size_t i = 0; i < count; ++i) {
            rows[i] = cmyk_ ? cmykRows_.data() + i * width * 4 : rgb + i * width * 3;
        }
        JDIMENSION got = 0;
        session_.Run([&] { got = jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count)); });
        if (got == 0) throw JpegError("Premature end of JPEG file");  // cannot happen with an in-memory source
        if (cmyk_) CmykToRgb(cmykRows_.data(), got * width, inverted_, rgb);
        // jpeg_finish_decompress is never called: once every row is here it
        // would only look for the end marker.
        return got;
    }

private:
    Decompression session_;
    bool cmyk_ = false;
    bool inverted_ = false;
    std::vector<JSAMPLE> cmykRows_;
};

// Encodes RGB rows, top row first, as a baseline JPEG into out.
class RgbRowWriter {
public:
    RgbRowWriter(std::string& out, int width, int height, int quality, std::size_t expectedSize)
        : session_(out, expectedSize) {
        jpeg_compress_struct& cinfo = session_.cinfo();
        session_.Run([&] {
            cinfo.image_width = static_cast<JDIMENSION>(width);
            cinfo.image_height = static_cast<JDIMENSION>(height);
            cinfo.input_components = 3;
            cinfo.in_color_space = JCS_RGB;
            jpeg_set_defaults(&cinfo);
            jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
            jpeg_start_compress(&cinfo, TRUE);
        });
    }

    // Takes count consecutive rows of width * 3 bytes.
    void Write(const std::uint8_t* rgb, std::size_t count) {
        jpeg_compress_struct& cinfo = session_.cinfo();
        const std::size_t rowBytes = std::size_t(cinfo.image_width) * 3;
        // libjpeg does not write through the row pointers it is given.
        auto* pixels = const_cast<JSAMPLE*>(rgb);
        JSAMPROW rows[kBatchRows];
        while (count > 0) {
            const std::size_t batch = std::min(count, kBatchRows);
            for (std::size_t i = 0; i < batch; ++i) rows[i] = pixels + i * rowBytes;
            session_.Run([&] { jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(batch)); });
            pixels += batch * rowBytes;
            count -= batch;
        }
    }

    void Finish(std::string& out) {
        session_.Run([&] { jpeg_finish_compress(&session_.cinfo()); });
        static_cast<void>(out);
    }

private:
    Compression session_;
};

// Strips of upright rows, handed from the decoding thread to the encoder
// through a few buffers that go round: the decoder fills one while the
// encoder takes the one before.
class StripHandoff {
public:
    struct Strip {
        std::vector<std::uint8_t> pixels;
        std::size_t rows = 0;
    };

    // Decoding side. The picture's size and the bytes a strip needs; false
    // when the encoding side has stopped.
    bool Start(int width, int height, std::size_t stripBytes) {
        std::lock_guard lock(mutex_);
        for (Strip& strip : strips_) strip.pixels.resize(stripBytes);
        for (Strip& strip : strips_) free_.push_back(&strip);
        width_ = width;
        height_ = height;
        started_ = true;
        changed_.notify_all();
        return !cancelled_;
    }
    // A strip to fill, or null when the encoding side has stopped.
    Strip* Free() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return cancelled_ || !free_.empty(); });
        if (cancelled_) return nullptr;
        Strip* strip = free_.front();
        free_.pop_front();
        return strip;
    }
    void Fill(Strip* strip) {
        std::lock_guard lock(mutex_);
        filled_.push_back(strip);
        changed_.notify_all();
    }
    // No more rows: all of them, or the error that stopped the decoding.
    void End(std::exception_ptr error) {
        std::lock_guard lock(mutex_);
        error_ = std::move(error);
        ended_ = true;
        changed_.notify_all();
    }

    // Encoding side. Waits for the picture's size; false when the decoding
    // ended before it knew one.
    bool Size(int& width, int& height) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return started_ || ended_; });
        width = width_;
        height = height_;
        return started_;
    }
    // The next strip in order, or null after the last.
    Strip* Next() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ended_ || !filled_.empty(); });
        if (filled_.empty()) return nullptr;
        Strip* strip = filled_.front();
        filled_.pop_front();
        return strip;
    }
    void Release(Strip* strip) {
        std::lock_guard lock(mutex_);
        free_.push_back(strip);
        changed_.notify_all();
    }
    void Cancel() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        changed_.notify_all();
    }
    void RethrowError() {
        std::lock_guard lock(mutex_);
        if (error_) std::rethrow_exception(error_);
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<Strip, 3> strips_;
    std::deque<Strip*> free_;
    std::deque<Strip*> filled_;
    int width_ = 0;
    int height_ = 0;
    bool started_ = false;
    bool ended_ = false;
    bool cancelled_ = false;
    std::exception_ptr error_;
};

}  // namespace

int CountJpegScans(std::string_view jpeg, int stopAfter) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.data());
    const std::size_t size = jpeg.size();
    int scans = 0;
    std::size_t i = 0;
    while (i + 1 < size && scans <= stopAfter) {
        if (bytes[i] != 0xFF || bytes[i + 1] == 0xFF) {
            ++i;  // stray bytes between markers, fill bytes before one
            continue;
        }
        const unsigned char marker = bytes[i + 1];
        i += 2;
        if (marker == JPEG_EOI) break;
        // Markers without a segment: start of image, restarts, TEM.
        if (marker == 0xD8 || marker == 0x01 || marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (i + 2 > size) break;
        const std::size_t length = std::size_t{bytes[i]} << 8 | bytes[i + 1];
        if (length < 2) break;
        i += length;
        if (marker != 0xDA) continue;  // start of scan
        ++scans;
        // The entropy-coded data runs to the next marker; 0xFF 0x00 is a
        // data byte and restart markers belong to the scan.
        while (i < size) {
            const void* found = std::memchr(bytes + i, 0xFF, size - i);
            if (!found) {
                i = size;
                break;
            }
            i = std::size_t(static_cast<const unsigned char*>(found) - bytes);
            if (i + 1 >= size) break;
            const unsigned char next = bytes[i + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                i += 2;
            } else if (next == 0xFF) {
                ++i;
            } else {
                break;
            }
        }
    }
    return scans;
}

JpegInfo ReadJpegHeader(std::string_view jpeg) {
    Decompression session(jpeg);
    jpeg_decompress_struct& cinfo = session.cinfo();
    session.Run([&] { jpeg_read_header(&cinfo, TRUE); });
    return JpegInfo{static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height), cinfo.num_components};
}

RgbImage DecodeJpeg(std::string_view jpeg) {
    RgbRowReader reader(jpeg);
    RgbImage image;
    image.width = reader.width();
    image.height = reader.height();
    const std::size_t rowBytes = std::size_t(image.width) * 3;
    // Reserved, not filled: pages are touched only as rows arrive, so a
    // stream that declares a big picture and then ends costs little.
    image.pixels.reserve(rowBytes * std::size_t(image.height));
    while (reader.rowsLeft() > 0) {
        const std::size_t oldSize = image.pixels.size();
        const std::size_t wanted = std::min(kBatchRows, reader.rowsLeft());
        image.pixels.resize(oldSize + wanted * rowBytes);
        const std::size_t got = reader.Read(image.pixels.data() + oldSize, wanted);
        image.pixels.resize(oldSize + got * rowBytes);
    }
    return image;
}

std::string EncodeJpeg(const RgbImage& image, int quality) {
    CheckRgbImage(image);
    std::string out;
    RgbRowWriter writer(out, image.width, image.height, quality, image.pixels.size() / 12);
    writer.Write(image.pixels.data(), std::size_t(image.height));
    writer.Finish(out);
    return out;
}

std::string ReencodeUpright(std::string_view jpeg, int quality) {
    const int orientation = ReadExifOrientation(jpeg);
    StripHandoff handoff;
    // The decoding thread: decodes, turns the picture upright and hands the
    // upright rows over a strip at a time. Anything it throws ends the rows
    // and reaches the caller from the encoding side.
    std::thread decoding([&handoff, jpeg, orientation] {
        try {
            if (orientation == 1 || orientation == 2) {
                // Rows stay rows: no decoded copy of the picture at all.
                RgbRowReader reader(jpeg);
                RgbImage strip{reader.width(), 0, {}};
                const std::size_t rowBytes = std::size_t(strip.width) * 3;
                if (orientation == 2) strip.pixels.resize(rowBytes * kUprightBatchRows);
                if (!handoff.Start(reader.width(), reader.height(), rowBytes * kUprightBatchRows)) return;
                while (reader.rowsLeft() > 0) {
                    StripHandoff::Strip* out = handoff.Free();
                    if (out == nullptr) return;
                    std::uint8_t* target = orientation == 2 ? strip.pixels.data() : out->pixels.data();
                    // A strip of several batches: each hand-over wakes the
                    // other thread, which costs more than the rows.
                    out->rows = 0;
                    while (out->rows < kUprightBatchRows && reader.rowsLeft() > 0) {
                        out->rows += reader.Read(target + out->rows * rowBytes,
                                                 std::min(kBatchRows, kUprightBatchRows - out->rows));
                    }
                    if (orientation == 2) {
                        strip.height = static_cast<int>(out->rows);
                        CopyUprightRows(strip, 2, 0, out->rows, out->pixels.data());
                    }
                    handoff.Fill(out);
                }
            } else {
                // Turned or flipped: the whole picture is needed first; the
                // upright rows then go over a strip at a time, so only one
                // decoded copy is ever held.
                const RgbImage stored = DecodeJpeg(jpeg);
                const bool swapped = orientation >= 5;
                const int width = swapped ? stored.height : stored.width;
                const int height = swapped ? stored.width : stored.height;
                const std::size_t rowBytes = std::size_t(width) * 3;
                if (!handoff.Start(width, height, rowBytes * kUprightBatchRows)) return;
                for (std::size_t y = 0; y < std::size_t(height); y += kUprightBatchRows) {
                    StripHandoff::Strip* out = handoff.Free();
                    if (out == nullptr) return;
                    out->rows = std::min(kUprightBatchRows, std::size_t(height) - y);
                    CopyUprightRows(stored, orientation, y, out->rows, out->pixels.data());
                    handoff.Fill(out);
                }
            }
            handoff.End(nullptr);
        } catch (...) {
            handoff.End(std::current_exception());
        }
    });
    // Whatever ends the encoding, the decoding thread stops and is joined.
    struct Join {
        StripHandoff& handoff;
        std::thread& thread;
        ~Join() {
            handoff.Cancel();
            thread.join();
        }
    } join{handoff, decoding};

    std::string out;
    int width = 0;
    int height = 0;
    if (handoff.Size(width, height)) {
        RgbRowWriter writer(out, width, height, quality, jpeg.size());
        while (StripHandoff::Strip* strip = handoff.Next()) {
            writer.Write(strip->pixels.data(), strip->rows);
            handoff.Release(strip);
        }
        handoff.RethrowError();
        writer.Finish(out);
    }
    handoff.RethrowError();
    return out;
}

}  // namespace dovrel::imaging
