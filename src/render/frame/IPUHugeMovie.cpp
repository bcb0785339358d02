/*
 * Plays a movie from a pack file through a ring of file buffers. CreateFromFile checks the header,
 * fills the buffers and makes the strip textures; Play then queues a picture whenever one is due.
 * As the unit uses up its input, IPUManager calls SendMoreDataToIPU, which hands over the next
 * buffer and, for a file larger than the ring, queues the movie for LoaderThread. That thread
 * serves all movies and has Refill read the next piece into the buffer after the newest one. The
 * request ring is shared by the feed call-back, the thread and the destructor, and the last two
 * touch it under KvoInterruptLock.
 */
#include "render/frame/IPUHugeMovie.h"

#include "foundation/Clock.h"
#include "foundation/MemPool.h"
#include "foundation/PackFile.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/IPUManager.h"
#include "render/images/TexManager.h"
#include "tools/common/DataFormats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kLoaderRing = 50;

// The loader: one thread for every movie, and the ring of movies whose next
// buffer is due.
struct Loader {
    int thread = -1;
    int sema = -1;
    IPUHugeMovie* ring[kLoaderRing] = {};
    // A read of -1 means an empty ring and a write of -1 a full one, so all 50 slots can be used
    // and equal indexes never have two meanings.
    int read = -1;
    int write = 0;
    // Counts movies constructed and is not lowered by the destructor, so the semaphore and the
    // thread are made once, for the first movie, and stay.
    int movies = 0;
    IPUHugeMovie* busy = nullptr;  // the movie the thread is refilling now
};
Loader s_Loader;

void WaitForPack() { PackWaitAll(0); }

}  // namespace

IPUHugeMovie::IPUHugeMovie() {
    if (s_Loader.movies++ == 0) {
        s_Loader.sema = kvoCreateSema(0, kLoaderRing);
        s_Loader.thread = kvoCreateThread(LoaderThread, nullptr, 3, 2048, "IpuMovieLoader");
        if (s_Loader.thread > 0) kvoStartThread(s_Loader.thread);
    }
}

// The order matters: the jobs go first, as they write into m_pImage and call back with this movie,
// then the loader's requests, and only then the memory both of them use.
IPUHugeMovie::~IPUHugeMovie() {
    // No job of this movie may outlive it, nor a loader request.
    IPUManager::Synchronise();
    for (;;) {
        {
            // Slots are set to null rather than closed up, so the indexes and the semaphore count
            // still agree; LoaderThread skips a null movie.
            KvoInterruptLock lock;
            for (int i = 0; i < kLoaderRing; ++i)
                if (s_Loader.ring[i] == this) s_Loader.ring[i] = nullptr;
            // A refill the loader has already taken reads into this movie's
            // buffers: wait for it to finish.
            if (s_Loader.busy != this) break;
        }
        // The lock is released by now, which lets the loader run on and clear busy before the next
        // look.
        kvoDelayThread(100);
    }
    // The textures go before the strip images they were made from, and the strips before m_pImage,
    // whose pixels they point into.
    for (int id : m_StripTextures) TexManager::RemoveTex(id);
    for (IPURGBBlockImage* strip : m_StripImages) delete strip;
    delete m_pImage;
    Free(m_pBufferMemory);
    delete[] m_pFileName;
}

// Where a check fails, the half-built movie is deleted and null returned, so the destructor has to
// cope with members that were never filled.
IPUHugeMovie* IPUHugeMovie::CreateFromFile(char* name, unsigned int pixelFormat, unsigned int bufferSizeHint) {
    namespace F = DataFormat::Ipm;
    auto* movie = new IPUHugeMovie;
    WaitForPack();
    movie->m_PackPosition = PackLookup(name, PACK_FIND);
    WaitForPack();
    movie->m_FileSize = movie->m_PackPosition != 0 ? PackGetFileSize(name, 1) : 0;
    movie->m_pFileName = new char[std::strlen(name) + 1];
    std::strcpy(movie->m_pFileName, name);
    if (movie->m_PackPosition == 0 || movie->m_FileSize < F::kHeaderSize) {
        delete movie;
        return nullptr;
    }
    auto* header = static_cast<unsigned char*>(MemAlign(64, 2048));
    const int read = header != nullptr ? PackReadIPU(name, -static_cast<int>(movie->m_PackPosition), F::kHeaderSize, header) : -1;
    WaitForPack();
    PackSyncIPU(0);
    const bool good = read >= 0 && header != nullptr;
    if (good) {
        // The header's numbers are stored low byte first. The top byte of the count is made
        // unsigned before its shift by 24, as a value of 0x80 or more would otherwise reach the
        // sign bit.
        movie->m_Width = static_cast<std::uint32_t>(header[F::kWidthOffset] | header[F::kWidthOffset + 1] << 8);
        movie->m_Height = static_cast<std::uint32_t>(header[F::kHeightOffset] | header[F::kHeightOffset + 1] << 8);
        movie->m_FrameCount = static_cast<std::uint32_t>(header[F::kCountOffset] | header[F::kCountOffset + 1] << 8 |
                                                         header[F::kCountOffset + 2] << 16 |
                                                         static_cast<std::uint32_t>(header[F::kCountOffset + 3]) << 24);
    }
    Free(header);
    // A picture the unit cannot hold, or none at all, is refused.
    if (!good || movie->m_Width == 0 || movie->m_Height == 0 || movie->m_Width % 16 || movie->m_Height % 16 ||
        movie->m_Width > 1024 || movie->m_Height > 1024 || movie->m_FrameCount == 0) {
        delete movie;
        return nullptr;
    }
    // At least 32768 bytes, rounded up to whole 2048-byte units: a hint of 40000 gives 40960.
    // Refill relies on this, as it turns file offsets into pack positions by dividing by 2048.
    movie->m_BufferSize = (std::max(0x8000u, bufferSizeHint) + 2047) & ~2047u;
    // Rounded up, so a last piece that is not full has its buffer too: 100000 bytes in buffers of
    // 32768 take 4. Memory for ten is allocated in any case.
    movie->m_BufferCount = std::min<std::uint32_t>(10, (movie->m_FileSize + movie->m_BufferSize - 1) / movie->m_BufferSize);
    const std::uint32_t loaded = std::min(10 * movie->m_BufferSize, movie->m_FileSize);
    movie->m_pBufferMemory = static_cast<unsigned char*>(MemAlign(128, 10 * std::size_t{movie->m_BufferSize}));
    if (movie->m_pBufferMemory == nullptr) {
        delete movie;
        return nullptr;
    }
    PackReadIPU(name, -static_cast<int>(movie->m_PackPosition), loaded, movie->m_pBufferMemory);
    ++movie->m_FileReads;
    WaitForPack();
    PackSyncIPU(0);
    for (std::uint32_t i = 0; i < movie->m_BufferCount; ++i)
        movie->m_pBuffers[i] = movie->m_pBufferMemory + i * movie->m_BufferSize;
    movie->m_BytesLoaded = loaded - F::kHeaderSize;
    movie->m_pImage = new IPURGBBlockImage(movie->m_Width, movie->m_Height, pixelFormat, nullptr);
    movie->m_IndexFilledLast = static_cast<int>(movie->m_BufferCount) - 1;
    movie->m_pBufferFilledLast = movie->m_pBuffers[movie->m_IndexFilledLast];
    movie->m_IndexBeingRead = 0;
    movie->m_pBufferBeingRead = movie->m_pBuffers[0];
    movie->CreateBlockTextures();
    return movie;
}

int IPUHugeMovie::Play() {
    int result = 1;
    if (FileLargerThanBuffers()) {
        // Counts the filled buffers ahead of the one being read, around the ring: with 10 buffers,
        // newest 1 and reading 8, (1 - 8 + 10) % 10 = 3. With fewer than two the picture waits.
        const int ready = (m_IndexFilledLast - m_IndexBeingRead + static_cast<int>(m_BufferCount)) %
                          static_cast<int>(m_BufferCount);
        if (ready < 2) result = 0;
        if (PackWaitAll(1) == 1) {
            result = 0;
            PackSyncIPU(0);
        }
    }
    if (m_FrameIndex == m_FrameCount && !m_Loop) result = 0;
    if (result == 0) return 0;
    // Each call that gets here takes 1 off, and a picture is due at 0 or below. If FramesPerSecond
    // is 60 and the movie's rate 30, 2 is added after a picture, so one is decoded every second
    // call. The start value of 1 makes the first call decode.
    m_FrameAccumulator -= 1.0f;
    if (m_FrameAccumulator > 0.0f) return 1;
    m_FrameAccumulator += static_cast<float>(FramesPerSecond) / static_cast<float>(m_FrameRate);
    if (m_FrameIndex == 0) {
        // The stream starts again from the buffer that holds the file's start.
        m_IndexBeingRead = m_IndexOfStart;
        m_pBufferBeingRead = m_pBuffers[m_IndexOfStart];
        // The header is no part of the stream, so both the address and the length leave it out;
        // the minimum keeps a file shorter than one buffer within its size.
        m_BytesHanded = std::min(m_BufferSize, m_FileSize) - DataFormat::Ipm::kHeaderSize;
        IPUManager::Decompress(m_pBufferBeingRead + DataFormat::Ipm::kHeaderSize, m_BytesHanded, m_Width, m_Height,
                               *m_pImage, SendMoreDataToIPU, this, &m_DmaEnv);
    } else {
        // Later pictures bring no data of their own: the unit goes on with the input it was
        // already given, and the feed call-back supplies the rest.
        IPUManager::Decompress(m_DmaEnv, m_Width, m_Height, *m_pImage, SendMoreDataToIPU, this);
    }
    for (int id : m_StripTextures)
        if (Texture* t = TexManager::GetTexture(id)) t->m_NeedsUpload = 1;
    // Index 0 makes the next picture take the restart branch above. Without m_Loop the index stays
    // at the count, and Play returns 0 from then on.
    if (++m_FrameIndex == m_FrameCount && m_Loop) m_FrameIndex = 0;
    return 1;
}

// Called from IPUManager's input DMA handler, so it must not block: it takes no lock and leaves
// the file read to the thread.
void IPUHugeMovie::SendMoreDataToIPU(const unsigned char** data, unsigned int* bytes, void* arg) {
    auto* m = static_cast<IPUHugeMovie*>(arg);
    const std::uint32_t payload = m->m_FileSize - DataFormat::Ipm::kHeaderSize;
    // A null block tells the handler that the stream has ended, and nothing more is sent.
    if (m->m_BytesHanded >= payload) {
        *data = nullptr;
        *bytes = 0;
        return;
    }
    m->m_IndexBeingRead = (m->m_IndexBeingRead + 1) % static_cast<int>(m->m_BufferCount);
    m->m_pBufferBeingRead = m->m_pBuffers[m->m_IndexBeingRead];
    // Moving on frees the buffer read before, so a refill is asked for, but not when the buffer
    // now handed over is the newest one filled. A full ring takes no request.
    if (m->FileLargerThanBuffers() && m->m_pBufferBeingRead != m->m_pBufferFilledLast) {
        if (s_Loader.write != -1) {
            s_Loader.ring[s_Loader.write] = m;
            if (s_Loader.read == -1) s_Loader.read = s_Loader.write;
            s_Loader.write = (s_Loader.write + 1) % kLoaderRing;
            if (s_Loader.write == s_Loader.read) s_Loader.write = -1;
            kvoiSignalSema(s_Loader.sema);
        }
    }
    // The last piece may be short. For a file of 100000 bytes and buffers of 32768 the pieces are
    // 32752 (without the header), 32768, 32768 and 1696.
    const std::uint32_t n = std::min(m->m_BufferSize, payload - m->m_BytesHanded);
    *data = m->m_pBufferBeingRead;
    *bytes = n;
    m->m_BytesHanded += n;
}

// Reads the next piece of the file into the buffer after the newest. Once the whole file has been
// loaded it begins again at offset 0, header included, and notes that buffer in m_IndexOfStart for
// the next loop. The fields change only after a read that did not fail, so a failed one leaves the
// same piece next in line.
void IPUHugeMovie::Refill() {
    const std::uint32_t payload = m_FileSize - DataFormat::Ipm::kHeaderSize;
    const int target = (m_IndexFilledLast + 1) % static_cast<int>(m_BufferCount);
    std::uint32_t offset, bytes, loaded;
    if (m_BytesLoaded < payload) {
        offset = DataFormat::Ipm::kHeaderSize + m_BytesLoaded;
        bytes = std::min(m_BufferSize, payload - m_BytesLoaded);
        loaded = m_BytesLoaded + bytes;
    } else {
        offset = 0;
        bytes = m_BufferSize;
        loaded = m_BufferSize - DataFormat::Ipm::kHeaderSize;
    }
    const int position = static_cast<int>(m_PackPosition + offset / 2048);
    if (PackReadIPU(m_pFileName, -position, bytes, m_pBuffers[target]) < 0) return;
    ++m_FileReads;
    if (offset == 0) m_IndexOfStart = target;
    m_BytesLoaded = loaded;
    m_IndexFilledLast = target;
    m_pBufferFilledLast = m_pBuffers[target];
}

void IPUHugeMovie::LoaderThread(void*) {
    for (;;) {
        kvoWaitSema(s_Loader.sema);
        IPUHugeMovie* movie = nullptr;
        {
            KvoInterruptLock lock;
            if (s_Loader.read == -1) continue;
            movie = s_Loader.ring[s_Loader.read];
            // A full ring has no write slot; the one being emptied becomes it.
            if (s_Loader.write == -1) s_Loader.write = s_Loader.read;
            s_Loader.read = (s_Loader.read + 1) % kLoaderRing;
            if (s_Loader.read == s_Loader.write) s_Loader.read = -1;
            // Set under the same lock that takes the request out, so the destructor finds the
            // movie either in the ring or here, with no gap between.
            s_Loader.busy = movie;
        }
        PackSyncIPU(0);
        if (movie != nullptr) movie->Refill();
        KvoInterruptLock lock;
        s_Loader.busy = nullptr;
    }
}

void IPUHugeMovie::CreateBlockTextures() {
    const std::uint32_t columns = m_Width / 16, rows = m_Height / 16;
    m_StripTextures.reserve(columns * rows);
    for (std::uint32_t i = 0; i < rows; i += 2) {
        // An odd number of rows leaves one for the last strip: a height of 240 has 15 rows and
        // gives 8 strips.
        const std::uint32_t stripRows = std::min<std::uint32_t>(2, rows - i);
        unsigned char* data = m_pImage->m_pData != nullptr
                                  ? m_pImage->m_pData + std::size_t{i} * columns * m_pImage->m_BytesPerMacroblock
                                  : nullptr;
        // A strip has no pixels of its own: it points into the picture at its first row. At a
        // width of 320, the strip of row 2 starts 2 * 20 = 40 macroblocks in.
        auto* strip = new IPURGBBlockImage(m_Width, stripRows * 16, m_pImage->m_PixelFormat, data);
        char name[32];
        std::snprintf(name, sizeof name, "IpuHugeMovie_%.*u", 2, i);
        m_StripTextures.push_back(TexManager::AddTex(*strip, name, Texture::kStreamed, Texture::kResident, nullptr));
        m_StripImages.push_back(strip);
    }
}
