#pragma once

#include <QString>
#include <cstdint>

// Light obfuscation of short texts (passwords in the settings file): the UTF-8 bytes are mixed
// with a 16-bit key sequence and written as two upper-case hexadecimal digits per byte. Not
// encryption; it only keeps the text from being read at a glance. Deterministic for a key.
QString ScrambleText(const QString& Text, uint16_t Key);

// The inverse of ScrambleText for the same key. Case of the digits does not matter and a single
// trailing character is ignored; any pair that is not hexadecimal gives the empty text.
QString UnscrambleText(const QString& Text, uint16_t Key);
