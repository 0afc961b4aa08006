// Code page 932, the system's one code page: the lead-byte test that every
// layer steps through multibyte text with.
#pragma once

#include <cstdint>

// Lead bytes are 0x81-0x9F and 0xE0-0xFC. The byte after a lead byte is its
// trail byte, which may have the value of '\' (0x5C, as in 表) and is then no
// path separator.
inline bool isLeadByte(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }
