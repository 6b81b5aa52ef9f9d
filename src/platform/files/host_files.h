#pragma once
// Host-path file operations for directories shared with other programs (a
// tosser's inbound and outbound): a link that never replaces, a directory
// listing, a whole-file read with a bound, a directory made durable. Every
// operation answers a DOS error number, as the rest of the files room does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dos_file.h"  // the DOS error numbers, dosFileExists among them

// Gives an existing file a second name. Never replaces: when anything (a
// link included) stands under the new name the answer is dosFileExists and
// nothing changes. The directory of the new name is made durable.
uint16_t dosLinkHost(const std::string& fromHostPath, const std::string& toHostPath);

// The names in a directory (without "." and ".."), in no particular order,
// at most `most` of them; `more` tells whether the directory held more.
uint16_t dosListDirectoryHost(const std::string& directory, std::vector<std::string>& names,
                              std::size_t most, bool* more = nullptr);

// Reads a whole regular file (never through a link in its last component,
// never a FIFO or a device) of at most `most` bytes. A larger file gives
// dosReadFault with nothing read, so that a file that keeps growing or a
// huge one cannot hold the reader; `tooLarge`, when given, says why.
uint16_t dosReadFileHost(const std::string& hostPath, std::size_t most, std::string& bytes,
                         bool* tooLarge = nullptr);

// Writes a new file, makes its data durable and closes it; a failed write
// leaves no file behind. When the name exists in any form (a link
// included) the answer is dosFileExists and nothing is touched.
uint16_t dosWriteNewFileHost(const std::string& hostPath, std::string_view bytes);

// Makes the entries of a directory (a new, renamed or removed name) durable.
uint16_t dosSyncDirectoryHost(const std::string& directory);

// Whether a directory exists (following links) and the door's user may
// create files in it.
bool dosDirectoryWritable(const std::string& directory);

// This process's id, for names that must differ between processes.
uint32_t platformProcessId();
