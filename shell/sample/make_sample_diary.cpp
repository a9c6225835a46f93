// dovrel-make-sample: writes the sample diary "The Diary of Brellin" (entries,
// formatted texts as RTF and pictures drawn here as JPEG) to the given path.
//   dovrel-make-sample <output.brd>
// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/date_time.h"
#include "store/diary_records.h"
#include "store/diary_table.h"

namespace {

using dovrel::DateTimeOf;
using dovrel::DiaryTable;

// A colour on the 0 to 255 scale per channel, kept as doubles so that mixing does not round;
// EncodeJpeg clamps each channel when it stores it.
struct Rgb {
    double r, g, b;
};

// Linear blend from a at t 0 to b at t 1; t is clamped, so factors such as (y - far) * 6 stop at
// b. Example: Mix({0,0,0}, {200,100,50}, 0.25) gives {50,25,12.5}.
Rgb Mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Encodes a picture given pixel by pixel as a baseline JPEG file.
std::string EncodeJpeg(int width, int height, const std::function<Rgb(double, double)>& pixel) {
    // Pixels are packed row by row as R, G, B bytes, the layout that JCS_RGB with three components
    // expects; size_t keeps width*height*3 out of int arithmetic.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The callback gets coordinates from 0 up to but not including 1, so the drawings do
            // not depend on the pixel size.
            const Rgb c = pixel(static_cast<double>(x) / width, static_cast<double>(y) / height);
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // Clamping first keeps every value inside the 0 to 255 range of unsigned char before
            // the conversion.
            p[0] = static_cast<unsigned char>(std::clamp(c.r, 0.0, 255.0));
            p[1] = static_cast<unsigned char>(std::clamp(c.g, 0.0, 255.0));
            p[2] = static_cast<unsigned char>(std::clamp(c.b, 0.0, 255.0));
        }
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // jpeg_mem_dest has libjpeg allocate the output itself and set buffer and size when
    // compression finishes; the caller releases it with free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so it must come after the input fields are set.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // next_scanline advances by the rows written, one per call here.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[static_cast<std::size_t>(info.next_scanline) * width * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The bytes are copied into the string before the libjpeg buffer is freed.
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// Hills at dawn over a still lake.
std::string Valley() {
    return EncodeJpeg(360, 240, [](double x, double y) {
        const Rgb skyTop{70, 110, 180}, skyLow{250, 196, 140};
        // Stretching the vertical offset by 1.5 flattens the sun's disc and glow vertically.
        const double sunDistance = std::hypot(x - 0.68, (y - 0.42) * 1.5);
        Rgb c = Mix(skyTop, skyLow, y / 0.55);
        // Inside 0.06 the disc is one flat colour; from 0.06 to 0.2 the glow fades into the sky as
        // t goes from 0 to 1 across that 0.14 band.
        if (sunDistance < 0.06) {
            c = {255, 236, 180};
        } else if (sunDistance < 0.2) {
            c = Mix({255, 220, 160}, c, (sunDistance - 0.06) / 0.14);
        }
        // Two ridge lines as fractions of the height, each a base minus two sine waves; later
        // tests paint over earlier ones, so the near hills cover the far ones and the lake covers
        // both.
        const double far = 0.50 - 0.06 * std::sin(x * 7.0 + 0.8) - 0.03 * std::sin(x * 17.0);
        const double near = 0.60 - 0.08 * std::sin(x * 4.0 + 2.1) - 0.02 * std::sin(x * 23.0);
        if (y > far) c = Mix({120, 120, 150}, {95, 105, 120}, (y - far) * 6);
        if (y > near) c = Mix({70, 110, 70}, {40, 80, 45}, (y - near) * 4);
        if (y > 0.72) {
            // The lake mirrors the sky, darker and rippled.
            const double mirrored = 0.72 - (y - 0.72) * 1.6;
            const Rgb sky = Mix(skyTop, skyLow, mirrored / 0.55);
            // The blend toward dark water swings between 0.25 and 0.45, which draws the ripples.
            c = Mix(sky, {30, 50, 80}, 0.35 + 0.1 * std::sin(y * 240.0 + x * 8.0));
        }
        return c;
    });
}

// A lighthouse on a rock at dusk.
std::string Lighthouse() {
    return EncodeJpeg(360, 240, [](double x, double y) {
        Rgb c = Mix({40, 40, 90}, {230, 120, 90}, y / 0.62);
        // Vertical distance from the line through (0.40, 0.30) whose y grows by 0.25 per unit of
        // x; the allowed distance grows with x, so the beam widens away from the lamp.
        const double beam = std::fabs((y - 0.30) - (x - 0.40) * 0.25);
        if (x > 0.40 && beam < 0.02 + (x - 0.40) * 0.12) {
            c = Mix(c, {255, 245, 200}, 0.45);
        }
        // The rock's top is 0.66 minus a bell-shaped bump that peaks at 0.56 under the tower at x
        // 0.38.
        const double rock = 0.66 - 0.10 * std::exp(-std::pow((x - 0.38) * 5.0, 2));
        // The tower widens downwards from a half width of 0.025 at its top, y 0.22.
        const double halfWidth = 0.025 + (y - 0.22) * 0.06;
        const bool tower = y > 0.22 && y < rock && std::fabs(x - 0.38) < halfWidth;
        if (tower) {
            // Bands 0.05 high, starting white at the top and alternating with red.
            const int band = static_cast<int>((y - 0.22) * 20.0);
            c = band % 2 ? Rgb{200, 50, 50} : Rgb{240, 240, 235};
        }
        // The lantern sits above the tower from 0.17 to 0.22, and a dark cap above it from 0.14 to
        // 0.17.
        if (y > 0.17 && y <= 0.22 && std::fabs(x - 0.38) < 0.03) c = {255, 240, 170};
        if (y > 0.14 && y <= 0.17 && std::fabs(x - 0.38) < 0.035) c = {50, 50, 60};
        if (y > rock) c = Mix({60, 55, 50}, {35, 30, 30}, (y - rock) * 5);
        // The sea below 0.70 paints over rock and tower, then takes a rippling tint of the dusk
        // colour.
        if (y > 0.70) {
            c = Mix({60, 60, 110}, {20, 30, 60}, (y - 0.70) * 3);
            c = Mix(c, {230, 120, 90}, 0.15 + 0.1 * std::sin(y * 300.0 + x * 30.0));
        }
        return c;
    });
}

// RTF prologue shared by every text: a font table with two fonts, a colour table with two colours
// after the default entry, and the body starting in font 0.
const char* const kRtfHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang2057"
    "{\\fonttbl{\\f0\\fswiss\\fcharset0 Verdana;}{\\f1\\froman\\fcharset0 Georgia;}}"
    "{\\colortbl ;\\red53\\green67\\blue115;\\red150\\green40\\blue40;}"
    "\\viewkind4\\uc1\\pard\\f0\\fs16 ";

// Ends the last paragraph and closes the group that kRtfHeader opens, with CR LF line ends.
std::string Rtf(const std::string& body) { return kRtfHeader + body + "\\par\r\n}\r\n"; }

// Fills a new diary the way the program does: entries and attachments are
// added with their defaults, then given their titles and contents.
class SampleWriter {
public:
    // Creates the diary's own records at once, so entries can be added right after construction.
    SampleWriter(DiaryTable& table, const std::string& title, const std::string& about, double created)
        : table_(table) {
        dovrel::CreateDiaryRecords(table_, title, about, created);
    }

    // Adds an entry and returns its entry number.
    std::int64_t Entry(double date, const std::string& title) {
        return dovrel::AddEntryRecord(table_, title, date).entryNumber;
    }

    void Text(std::int64_t entry, const std::string& title, const std::string& rtf) {
        dovrel::StoreTextAttachment(table_, Attach(entry, dovrel::rkText), title, rtf);
    }

    void Image(std::int64_t entry, const std::string& title, const std::string& description, const std::string& jpeg) {
        dovrel::StoreImageAttachment(table_, Attach(entry, dovrel::rkImage), title, description, jpeg);
    }

private:
    // An empty result from AddAttachmentRecord becomes an exception, which main reports with exit
    // code 1.
    std::int64_t Attach(std::int64_t entry, dovrel::RecordKind kind) {
        const auto added = dovrel::AddAttachmentRecord(table_, entry, kind);
        if (!added) {
            throw std::runtime_error("no entry " + std::to_string(entry));
        }
        return added->key;
    }

    DiaryTable& table_;
};

void WriteSample(const std::string& path) {
    DiaryTable table;
    const double created = DateTimeOf(2003, 3, 2, 9, 15);
    const std::string about =
        "The travels of Brellin the map-maker, kept through one spring on the northern coast.\r\n"
        "\r\n"
        "A sample diary: open the entries on the left to read the notes and see the pictures.";
    SampleWriter w(table, "The Diary of Brellin", about, created);

    // entry is reused: each attachment goes to the entry added just before it.
    std::int64_t entry = w.Entry(DateTimeOf(2003, 3, 3, 8, 40), "Setting out");
    w.Text(entry, "First morning",
           Rtf("{\\f1\\fs28\\cf1\\b Setting out\\b0}\\par\\par "
               "Left the mill house before the sun was up, with the new compass, two pencils and far too "
               "much bread. The road to the coast is {\\i longer} than the old map claims: "
               "{\\b nine miles}, not six.\\par\\par "
               "Things to survey this spring:\\par "
               "{\\pntext\\f0 \\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'b7}}"
               "\\fi-200\\li400 the valley road\\par "
               "{\\pntext\\f0 \\'b7\\tab}the lake shore\\par "
               "{\\pntext\\f0 \\'b7\\tab}the lighthouse on the point\\par\\pard "));

    entry = w.Entry(DateTimeOf(2003, 3, 9, 18, 5), "The valley road");
    w.Text(entry, "Notes on the road",
           Rtf("The valley opens to the east after the second bridge. Hills on both sides, the lake "
               "below, and a view that makes one forget to measure anything.\\par\\par "
               "{\\cf2 Mistake in the old map:} the lake is drawn a mile too far north. "
               "Corrected in pencil; will ink it tonight.\\par\\par "
               "\\qc {\\i \\'93A map is a promise that the road keeps.\\'94}\\par\\pard "));
    w.Image(entry, "The lake at dawn",
            "Description.\r\n\r\nThe lake from the second bridge, just after sunrise.\r\n\r\n"
            "Drawn by Brellin from the morning's sketches.",
            Valley());

    entry = w.Entry(DateTimeOf(2003, 3, 21, 20, 30), "The lighthouse");
    w.Text(entry, "A night at the point",
           Rtf("Reached the lighthouse on the point at dusk. The keeper, Ansa, let me climb the tower and "
               "take bearings on the three islands.\\par\\par "
               "{\\b Bearings}\\par "
               "North island: 12\\'b0\\par "
               "Long island: 47\\'b0\\par "
               "Seal rock: 103\\'b0\\par\\par "
               "The lamp turns once every twenty seconds; Ansa says it has missed only one night in "
               "forty years.\\par\\pard "));
    w.Image(entry, "The lighthouse at dusk",
            "Description.\r\n\r\nThe lighthouse on the point, seen from the rocks below.", Lighthouse());

    entry = w.Entry(DateTimeOf(2003, 4, 2, 7, 55), "Home again");
    w.Text(entry, "Back at the mill",
           Rtf("Home with a full notebook. The new map is pinned above the desk: valley, lake, coast and "
               "the point, all where they really are.\\par\\par "
               "Next spring: the islands.\\par\\pard "));

    // Every record is added before the single merge and write.
    table.MergeChanges();
    table.WriteToFile(path);
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 for wrong usage, 1 for any failure while writing, 0 on success.
    if (argc != 2) {
        std::fprintf(stderr, "usage: dovrel-make-sample <output.brd>\n");
        return 2;
    }
    try {
        WriteSample(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dovrel-make-sample: %s\n", error.what());
        return 1;
    }
    return 0;
}
