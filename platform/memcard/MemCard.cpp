// Host stand-in for the memory card (see MemCard.h).
#include "platform/memcard/MemCard.h"

#include "platform/host/HostConfig.h"
#include "platform/iop/IopFile.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The host path of a name on the card, making the card's folder (and, for
// writing, the file's folders) first.
int Resolve(const char* name, bool forWriting, std::string* hostPath) {
    const std::string& card = GetHostConfig().memcardDir;
    if (card.empty()) return KVO_MC_NO_CARD;
    if (!name || !*name) return KVO_MC_BAD_NAME;
    std::error_code error;
    std::filesystem::create_directories(card, error);
    // The result of making the folder is not looked at; this test decides instead, so a card that
    // already exists and one that could not be made are told apart here.
    if (!std::filesystem::is_directory(card, error)) return KVO_MC_NO_CARD;
    if (!HostResolveUnder(card, name, hostPath)) return KVO_MC_BAD_NAME;
    if (forWriting) {
        std::filesystem::path folder = std::filesystem::path(*hostPath).parent_path();
        std::filesystem::create_directories(folder, error);
        // The folders just made must still be inside the card.
        if (!HostResolveUnder(card, name, hostPath)) return KVO_MC_BAD_NAME;
    }
    return KVO_MC_OK;
}

}  // namespace

int kvoMcWriteFile(const char* name, const void* data, std::size_t size) {
    std::string path;
    if (int result = Resolve(name, true, &path); result != KVO_MC_OK) return result;
    // The temporary stands in the same folder as the target ("PROFILE.BIN.tmp" beside
    // "PROFILE.BIN"), which keeps the rename below within one file system.
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return KVO_MC_IO_ERROR;
    const bool written = std::fwrite(data, 1, size, file) == size;
    // Closing flushes the buffered bytes, so a full disk may show only here. It is a separate
    // statement so that the file is closed even after a short write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(temporary.c_str());
        return KVO_MC_IO_ERROR;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::remove(temporary.c_str());
        return KVO_MC_IO_ERROR;
    }
    return KVO_MC_OK;
}

long kvoMcReadFile(const char* name, void* buffer, std::size_t capacity) {
    std::string path;
    if (int result = Resolve(name, false, &path); result != KVO_MC_OK) return result;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return KVO_MC_NO_FILE;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return KVO_MC_IO_ERROR;
    // Checked before the file is opened, so the buffer is untouched when the file does not fit; a
    // file of exactly capacity bytes does.
    if (size > capacity) return KVO_MC_TOO_LARGE;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return KVO_MC_IO_ERROR;
    const std::size_t read = std::fread(buffer, 1, std::size_t(size), file);
    std::fclose(file);
    // A file that shrank since its size was taken ends as an error, not as a short read. An empty
    // file gives 0, so only negative results are errors.
    if (read != size) return KVO_MC_IO_ERROR;
    return long(read);
}

int kvoMcDeleteFile(const char* name) {
    std::string path;
    if (int result = Resolve(name, false, &path); result != KVO_MC_OK) return result;
    std::error_code error;
    // Removing a missing file returns false but leaves error clear, which is why that case ends as
    // KVO_MC_OK.
    std::filesystem::remove(path, error);
    return error ? KVO_MC_IO_ERROR : KVO_MC_OK;
}
