#pragma once
// The one bitmap container: a packed bitmap (header, colour table, pixel
// rows) in a block of the block store, locked while attached. Several
// buffers may view one block; only an owning buffer (a loaded resource
// bitmap) frees it when destroyed. Frames are passed by attaching views,
// never by copying pixels.
//
// Pixel rows start on 4-byte boundaries (DibStride); the frame widths of a
// call (176, 352) give rows without padding. The painters draw the held
// bitmap with a QPainter straight from the block's rows.

#include <cstdint>
#include <string>

#include "platform/BlockStore.h"
#include "video/BitmapInfo.h"
#include "video/DibRect.h"

class QPainter;

class DibBuffer {
  public:
    DibBuffer() = default;
    explicit DibBuffer(BlockHandle handle);
    explicit DibBuffer(const DibBuffer& other);  // a view: a second lock on the same block
    DibBuffer& operator=(const DibBuffer&) = delete;
    ~DibBuffer();

    int Attach(BlockHandle handle);
    void Detach();
    // A new blank bottom-up bitmap of 16 or more bits per pixel; its pixel
    // bytes are not cleared. The buffer does not own it: release it with Free.
    int Create(int bitsPerPixel, int width, int height);
    // Copies bitmap resource id (res/bitmaps/<id>.bmp) into a new owned block.
    int LoadResourceBitmap(std::uint16_t id);
    // Makes copy (empty before; release it with Free) a bottom-up 24-bit
    // bitmap of the held 32-bit picture, stored either way up, its
    // biSizeImage 3 x width x height as a shown 24-bit frame's. 0 for any
    // other format.
    int CopyAsBottomUp24(DibBuffer& copy) const;
    // Writes the held bitmap as a bitmap file (file header, then the header,
    // colour table and pixels exactly as held); an existing file is replaced.
    // 0 when nothing is held or the file cannot be created.
    int SaveToFile(const std::string& name) const;
    void Free();

    BitmapInfoHeader* Header() const { return header_; }
    BlockHandle Handle() const { return handle_; }
    unsigned char* Pixels() const;
    bool IsEmpty() const { return !header_ || !handle_; }
    int Owns() const { return owns_; }
    // Bytes of the block from the pixel address to its end (0 when empty).
    std::int64_t PixelCapacity() const;

    // Painters. Rectangles are in pixels of the painter's device and of the
    // bitmap. An empty buffer draws nothing.
    //
    // Unscaled: source (top-down picture rows) drawn with its top-left corner
    // at the destination's; the destination's right and bottom are not used.
    // halftone 1 dithers on devices of 8 or fewer bits per pixel. Returns 1
    // when drawn, 0 for an empty buffer or a pixel format it cannot draw.
    int DrawDib(QPainter& painter, const DibRect& destination, const DibRect& source, int halftone) const;
    // Scaled with nearest-neighbour sampling. The source rows are numbered
    // bottom-up as stored; with flip 1 they are read as top-down picture rows.
    void StretchDIBits(QPainter& painter, const DibRect& destination, const DibRect& source, int flip) const;
    // A skin frame: the 20-pixel corners unscaled, the edges stretched
    // between them, the centre left as it is. Source rows are top-down.
    void DrawNinePartFrame(QPainter& painter, const DibRect& destination, const DibRect& source) const;

  private:
    int owns_ = 0;
    BlockHandle handle_ = 0;
    BitmapInfoHeader* header_ = nullptr;
};
