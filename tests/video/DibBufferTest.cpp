#include <gtest/gtest.h>

#include <cstring>

#include "platform/BlockStore.h"
#include "video/DibBuffer.h"

namespace {

// A packed bitmap block with a zeroed header of the given depth and colour count.
BlockHandle MakeBitmapBlock(int bitCount, std::uint32_t clrUsed, std::size_t extra = 1024) {
    BlockHandle block = blockstore::Alloc(sizeof(BitmapInfoHeader) + extra, true);
    auto* header = static_cast<BitmapInfoHeader*>(blockstore::Lock(block));
    header->biSize = sizeof(BitmapInfoHeader);
    header->biWidth = 8;
    header->biHeight = 8;
    header->biPlanes = 1;
    header->biBitCount = std::uint16_t(bitCount);
    header->biClrUsed = clrUsed;
    blockstore::Unlock(block);
    return block;
}

class DibBufferTest : public ::testing::Test {
  protected:
    void SetUp() override { liveAtStart_ = blockstore::LiveBlocks(); }
    void TearDown() override { EXPECT_EQ(blockstore::LiveBlocks(), liveAtStart_) << "a test leaked a block"; }
    std::size_t liveAtStart_ = 0;
};

TEST_F(DibBufferTest, BlockStoreCountsLocksAndKeepsAddressesUntilFree) {
    BlockHandle block = blockstore::Alloc(64, true);
    ASSERT_NE(block, 0u);
    void* first = blockstore::Lock(block);
    void* second = blockstore::Lock(block);
    EXPECT_EQ(first, second);
    EXPECT_EQ(blockstore::LockCount(block), 2);
    EXPECT_TRUE(blockstore::Unlock(block));
    EXPECT_FALSE(blockstore::Unlock(block));
    EXPECT_FALSE(blockstore::Unlock(block)) << "unlocking an unlocked block stays at 0";
    EXPECT_EQ(blockstore::LockCount(block), 0);
    EXPECT_EQ(blockstore::Size(block), 64u);
    blockstore::Free(block);
    EXPECT_EQ(blockstore::Lock(block), nullptr) << "a freed handle never locks again";
    EXPECT_EQ(blockstore::Size(block), 0u);
}

TEST_F(DibBufferTest, CreateWritesTheHeaderAndAllocatesHeaderPlusRows) {
    struct Case {
        int bits, width, height;
        std::size_t blockSize;
        std::uint32_t sizeImage;
    };
    const Case cases[] = {
        {24, 176, 144, 76072, 76032},
        {24, 352, 288, 304168, 304128},
        {16, 176, 144, 50728, 50688},
        {24, 174, 10, 5280, 5240},  // rows padded to 524 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.width << " x " << c.height);
        DibBuffer buffer;
        ASSERT_EQ(buffer.Create(c.bits, c.width, c.height), 1);
        EXPECT_EQ(blockstore::Size(buffer.Handle()), c.blockSize);
        const BitmapInfoHeader& h = *buffer.Header();
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, c.width);
        EXPECT_EQ(h.biHeight, c.height);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, c.bits);
        EXPECT_EQ(h.biCompression, kBiRgb);
        EXPECT_EQ(h.biSizeImage, c.sizeImage);
        EXPECT_EQ(h.biClrUsed, 0u);
        EXPECT_EQ(buffer.Pixels(), reinterpret_cast<unsigned char*>(buffer.Header()) + 40);
        EXPECT_EQ(buffer.PixelCapacity(), std::int64_t(c.sizeImage));
        EXPECT_EQ(buffer.Owns(), 0) << "a created block is released with Free";
        buffer.Free();
    }
}

TEST_F(DibBufferTest, CreateRefusesSizesItCannotHoldAndKeepsWhatItHad) {
    DibBuffer buffer;
    ASSERT_EQ(buffer.Create(24, 16, 16), 1);
    BlockHandle before = buffer.Handle();
    EXPECT_EQ(buffer.Create(24, 0, 144), 0);
    EXPECT_EQ(buffer.Create(24, 176, -1), 0);
    EXPECT_EQ(buffer.Create(24, 100000, 100000), 0) << "more than a 32-bit biSizeImage";
    EXPECT_EQ(buffer.Create(8, 16, 16), 0) << "no room for a colour table";
    EXPECT_EQ(buffer.Handle(), before);
    buffer.Free();
}

TEST_F(DibBufferTest, AttachCompletesTheColourCountOfPaletteBitmaps) {
    struct Case {
        int bitCount;
        std::uint32_t clrUsed, expected;
    };
    const Case cases[] = {{4, 0, 16}, {8, 256, 256}, {8, 0, 256}, {1, 0, 2}, {24, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitCount << " bits, biClrUsed " << c.clrUsed);
        BlockHandle block = MakeBitmapBlock(c.bitCount, c.clrUsed);
        {
            DibBuffer view(block);
            ASSERT_FALSE(view.IsEmpty());
            EXPECT_EQ(view.Header()->biClrUsed, c.expected);
            EXPECT_EQ(view.Pixels(), reinterpret_cast<unsigned char*>(view.Header()) + 40 + 4 * c.expected);
        }
        blockstore::Free(block);
    }
}

TEST_F(DibBufferTest, ViewsEachHoldOneLockAndOnlyUnlock) {
    BlockHandle block = MakeBitmapBlock(24, 0);
    {
        DibBuffer first(block);
        EXPECT_EQ(blockstore::LockCount(block), 1);
        {
            DibBuffer second(first);
            EXPECT_EQ(second.Header(), first.Header());
            EXPECT_EQ(blockstore::LockCount(block), 2);
        }
        EXPECT_EQ(blockstore::LockCount(block), 1);
        EXPECT_FALSE(first.IsEmpty()) << "the other view still holds the block";
        first.Detach();
        EXPECT_TRUE(first.IsEmpty());
        EXPECT_EQ(blockstore::LockCount(block), 0);
    }
    EXPECT_EQ(blockstore::Size(block), sizeof(BitmapInfoHeader) + 1024) << "views never free";
    blockstore::Free(block);
}

TEST_F(DibBufferTest, DestroyingAViewLeavesTheOwnersBlock) {
    DibBuffer owner;
    ASSERT_EQ(owner.Create(24, 8, 8), 1);
    { DibBuffer view(owner); }
    EXPECT_FALSE(owner.IsEmpty());
    EXPECT_EQ(blockstore::LockCount(owner.Handle()), 1);
    owner.Free();
}

TEST_F(DibBufferTest, AttachingNothingOrAFreedBlockLeavesAnEmptyBuffer) {
    DibBuffer buffer;
    EXPECT_EQ(buffer.Attach(0), 0);
    EXPECT_TRUE(buffer.IsEmpty());
    BlockHandle block = MakeBitmapBlock(24, 0);
    blockstore::Free(block);
    EXPECT_EQ(buffer.Attach(block), 0);
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(buffer.Handle(), 0u);
    EXPECT_EQ(buffer.Pixels(), nullptr);
}

TEST_F(DibBufferTest, FreeReleasesTheBlockOnceAndASecondFreeDoesNothing) {
    DibBuffer buffer;
    ASSERT_EQ(buffer.Create(24, 176, 144), 1);
    BlockHandle block = buffer.Handle();
    buffer.Free();
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(blockstore::Size(block), 0u);
    buffer.Free();
    EXPECT_TRUE(buffer.IsEmpty());
}

}  // namespace
