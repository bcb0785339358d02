// Host stand-in for the IOP's file I/O. Device paths map to host folders:
//   "cdrom0:\DIR\NAME;1" (or "cdrom:") -> <disc>/DIR/NAME, read only
//   "host0:\DIR\NAME"    (or "host:")  -> <host folder>/DIR/NAME
// The version suffix ";1" is dropped, backslashes and slashes both separate
// components, and each component is matched without regard to case. A path
// that would leave its folder (a ".." component, a drive or other absolute
// form, a symbolic link pointing out) is refused, as is any other device.
#pragma once

#include <string>

enum : int {
    KVO_O_RDONLY = 0x0001,
    KVO_O_WRONLY = 0x0002,
    KVO_O_RDWR = 0x0003,
    KVO_O_APPEND = 0x0100,
    KVO_O_CREAT = 0x0200,
    KVO_O_TRUNC = 0x0400,
};
enum : int { KVO_SEEK_SET = 0, KVO_SEEK_CUR = 1, KVO_SEEK_END = 2 };

// Each returns a negative value on failure (a negated host error number).
int kvoOpen(const char* name, int flags);  // a handle >= 0
int kvoClose(int fd);
int kvoRead(int fd, void* buffer, int size);         // bytes read, 0 at the end
int kvoWrite(int fd, const void* buffer, int size);  // host0: only
int kvoLseek(int fd, int offset, int whence);        // the new position

// Resolves a path relative to a folder: components separated by '\' or '/'
// (leading separators ignored), a trailing ";N" version dropped, each existing
// component matched without regard to case (an exact match first). Missing
// components keep their spelling, so a file can be created. Returns false
// when the path would leave the folder. The folder must exist.
bool HostResolveUnder(const std::string& folder, const std::string& relative,
                      std::string* hostPath);
// Resolves "cdrom0:"/"cdrom:" against the disc folder and "host0:"/"host:"
// against the host folder (HostConfig). writable is set for host devices.
bool HostResolveDevicePath(const std::string& name, std::string* hostPath,
                           bool* writable = nullptr);
// The disc form: a path on the disc ("\KOBROOT\pack_ee.pak", with or without
// "cdrom0:" and ";1") to its host file.
bool HostResolveDiscPath(const std::string& name, std::string* hostPath);
