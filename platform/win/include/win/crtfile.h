#pragma once
// The C run-time's temporary file names and its low-level file handles, by UTF-16 path.
//
// _wtempnam hands out names that do not exist at the moment of the call; it does not create the
// file, so a caller that needs the name for itself reserves it by creating the file with
// _O_CREAT | _O_EXCL (which fails with errno EEXIST when the name was taken meanwhile).

// Flags of _wopen.
inline constexpr int _O_RDONLY = 0x0000;
inline constexpr int _O_WRONLY = 0x0001;
inline constexpr int _O_RDWR = 0x0002;
inline constexpr int _O_APPEND = 0x0008;
inline constexpr int _O_CREAT = 0x0100;
inline constexpr int _O_TRUNC = 0x0200;
inline constexpr int _O_EXCL = 0x0400;
inline constexpr int _O_TEXT = 0x4000;    // accepted; text and binary are the same here
inline constexpr int _O_BINARY = 0x8000;  // accepted; text and binary are the same here

// Permissions of a file that _wopen creates: readable and writable by its owner only.
inline constexpr int _S_IREAD = 0x0100;
inline constexpr int _S_IWRITE = 0x0080;

// A new name "<dir>/<prefix><unique>" of a file that does not exist, in memory from malloc (the
// caller frees it with free). A null or empty dir gives a name without a folder part, unique in
// the current folder; a null prefix is empty. Null when dir is not an existing folder (errno
// ENOENT), when the prefix holds a separator (EINVAL), or when no free name was found (EEXIST).
char16_t* _wtempnam(const char16_t* dir, const char16_t* prefix);

// Opens or creates a file as open does; pmode (_S_IREAD, _S_IWRITE) applies to a created file.
// The descriptor, or -1 with errno set.
int _wopen(const char16_t* path, int oflag, int pmode = 0);
// Closes a descriptor from _wopen; 0, or -1 with errno set.
int _close(int fd);
