#pragma once
// The one bitmap container: a packed bitmap (header, colour table, pixel
// rows) in a block of the block store, locked while attached. Several
// buffers may view one block; only an owning buffer (a loaded resource
// bitmap) frees it when destroyed. Frames are passed by attaching views,
// never by copying pixels.

#include <cstdint>

#include "platform/BlockStore.h"
#include "video/BitmapInfo.h"

class DibBuffer {
public:
    DibBuffer() = default;
    explicit DibBuffer(BlockHandle handle);
    explicit DibBuffer(const DibBuffer& other);  // a view: a second lock on the same block
    DibBuffer& operator=(const DibBuffer&) = delete;
    ~DibBuffer();

    int Attach(BlockHandle handle);
    void Detach();
    // A new blank bottom-up bitmap; its pixel bytes are not cleared.
    int Create(int bitsPerPixel, int width, int height);
    // Copies bitmap resource id (res/bitmaps/<id>.bmp) into a new owned block.
    int LoadResourceBitmap(std::uint16_t id);
    void Free();

    BitmapInfoHeader* Header() const { return header_; }
    BlockHandle Handle() const { return handle_; }
    unsigned char* Pixels() const;
    bool IsEmpty() const { return !header_ || !handle_; }
    int Owns() const { return owns_; }

private:
    int owns_ = 0;
    BlockHandle handle_ = 0;
    BitmapInfoHeader* header_ = nullptr;
};
