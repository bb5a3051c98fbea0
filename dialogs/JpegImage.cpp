#include "dialogs/JpegImage.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace {

constexpr unsigned long long kMaxPixels = 64ull * 1024 * 1024;
constexpr long kMaxDecoderMemory = 512l * 1024 * 1024;

// libjpeg reports errors through this manager. Its default ends the process;
// ours jumps back to the decoder's setjmp instead.
struct ErrorManager {
    jpeg_error_mgr pub; // first: libjpeg hands a pointer to it back to us
    std::jmp_buf jump;
};

// Everything the decoding needs across a jump back. Only plain data without
// destructors, so the jump skips nothing that would need cleaning up.
struct Decoder {
    jpeg_decompress_struct info;
    ErrorManager error;
    bool created;
    bool readingRows;      // past the header and the start
    bool ranOut;           // the data ended while rows were being read
    JDIMENSION rowsAtEnd;  // rows given out when it did
    unsigned char* pixels; // malloc'ed, width * height * components
    JDIMENSION width;
    JDIMENSION height;
    int components;
    J_COLOR_SPACE colorSpace;
    bool adobeCmyk;
    JDIMENSION rowsDone;
};

extern "C" void jumpOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings are passed over, since libjpeg recovers from them; when the data
// runs out while rows are being read, the row reached is noted, since libjpeg
// makes up the rest. Progressive pictures read all their data before the
// first row, so one cut short still gives its coarser whole.
extern "C" void onMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return;
    ++info->err->num_warnings;
    auto* decoder = reinterpret_cast<Decoder*>(info->client_data);
    if (decoder && decoder->readingRows && !decoder->ranOut &&
        info->err->msg_code == JWRN_JPEG_EOF) {
        decoder->ranOut = true;
        decoder->rowsAtEnd = decoder->info.output_scanline;
    }
}

extern "C" void silent(j_common_ptr) {}

// Runs libjpeg over the data into d->pixels. Holds no object with a
// destructor, since an error jumps back to the setjmp below.
bool runDecoder(Decoder* d, const unsigned char* data, unsigned long size) {
    d->info.err = jpeg_std_error(&d->error.pub);
    d->error.pub.error_exit = jumpOnError;
    d->error.pub.emit_message = onMessage;
    d->error.pub.output_message = silent;
    if (setjmp(d->error.jump))
        return false;
    jpeg_create_decompress(&d->info);
    d->created = true;
    d->info.client_data = d;
    d->info.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&d->info, data, size);
    jpeg_read_header(&d->info, TRUE);
    if (static_cast<unsigned long long>(d->info.image_width) * d->info.image_height > kMaxPixels)
        return false;
    switch (d->info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        d->info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        d->info.out_color_space = JCS_CMYK;
        break;
    default:
        d->info.out_color_space = JCS_RGB;
        break;
    }
    jpeg_start_decompress(&d->info);
    d->width = d->info.output_width;
    d->height = d->info.output_height;
    d->components = d->info.output_components;
    d->colorSpace = d->info.out_color_space;
    d->adobeCmyk = d->info.saw_Adobe_marker;
    if (d->width == 0 || d->height == 0 ||
        static_cast<unsigned long long>(d->width) * d->height > kMaxPixels)
        return false;
    d->pixels = static_cast<unsigned char*>(std::calloc(
        static_cast<std::size_t>(d->width) * d->height, static_cast<std::size_t>(d->components)));
    if (!d->pixels)
        return false;
    d->readingRows = true;
    const std::size_t stride = static_cast<std::size_t>(d->width) * d->components;
    while (d->info.output_scanline < d->info.output_height) {
        JSAMPROW row = d->pixels + static_cast<std::size_t>(d->info.output_scanline) * stride;
        if (jpeg_read_scanlines(&d->info, &row, 1) != 1)
            break;
        d->rowsDone = d->info.output_scanline;
    }
    jpeg_finish_decompress(&d->info);
    return true;
}

// The rows that really came from the data. Rows are decoded in bands of
// `band` rows, and the band below the rows given out may already be in the
// works (smoothing looks one band ahead), so when the data ran out the two
// bands after the rows given out hold what was decoded before it did.
JDIMENSION rowsFromData(const Decoder& d, JDIMENSION band) {
    if (!d.ranOut)
        return d.rowsDone;
    return std::min<JDIMENSION>(d.rowsDone, d.rowsAtEnd + 2 * band);
}

QRgb pixelAt(const Decoder& d, const unsigned char* p) {
    switch (d.colorSpace) {
    case JCS_GRAYSCALE:
        return qRgb(p[0], p[0], p[0]);
    case JCS_CMYK: {
        // Adobe writes CMYK inverted.
        const int c = d.adobeCmyk ? p[0] : 255 - p[0];
        const int m = d.adobeCmyk ? p[1] : 255 - p[1];
        const int y = d.adobeCmyk ? p[2] : 255 - p[2];
        const int k = d.adobeCmyk ? p[3] : 255 - p[3];
        return qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
    default:
        return qRgb(p[0], p[1], p[2]);
    }
}

} // namespace

QImage decodeJpeg(QByteArrayView data) {
    Decoder decoder;
    std::memset(&decoder, 0, sizeof decoder);
    runDecoder(&decoder, reinterpret_cast<const unsigned char*>(data.data()),
               static_cast<unsigned long>(data.size()));
    JDIMENSION rows = 0;
    if (decoder.created) {
        rows = rowsFromData(decoder, static_cast<JDIMENSION>(
                                         std::max(1, decoder.info.max_v_samp_factor) * DCTSIZE));
        jpeg_destroy_decompress(&decoder.info);
    }

    QImage image;
    if (decoder.pixels && rows > 0) {
        image = QImage(static_cast<int>(decoder.width), static_cast<int>(decoder.height),
                       QImage::Format_ARGB32);
        if (image.isNull()) { // no memory for the picture: show none
            std::free(decoder.pixels);
            return {};
        }
        image.fill(Qt::transparent);
        const std::size_t stride = static_cast<std::size_t>(decoder.width) * decoder.components;
        for (JDIMENSION y = 0; y < rows; ++y) {
            const unsigned char* source = decoder.pixels + y * stride;
            auto* target = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
            for (JDIMENSION x = 0; x < decoder.width; ++x)
                target[x] = pixelAt(decoder, source + x * decoder.components);
        }
    }
    std::free(decoder.pixels);
    return image;
}
