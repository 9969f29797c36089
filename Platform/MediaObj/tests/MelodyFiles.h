#pragma once
// MMF melodies with score tracks of known notes, and WAV sounds of known samples, written
// byte by byte.
#include "MediaFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace melodyfiles {

// Time-base codes: 1, 4 and 50 milliseconds a unit.
constexpr uint8_t kBase1ms = 0x00, kBase4ms = 0x02, kBase50ms = 0x13;

// A handset-format duration or gate time: one byte below 128, two bytes from 128 on.
std::string Length(unsigned value);
// A handset-format note: channel 0-3, octave block 0-3, note 1 (C) to 12 (B), gate time.
std::string Note(unsigned channel, unsigned block, unsigned note, unsigned gate);
// A handset-format control event with one value byte (0 program, 2 octave shift, 7 volume).
std::string Control(unsigned channel, unsigned kind, uint8_t value);
// Duration and event 00 00 00, the end of the sequence.
std::string EndOfSequence(unsigned duration);

// A score track "MTR" + number with the sequence as its "Mtsq".
std::string HandyPhoneTrack(uint8_t number, const std::string& sequence, uint8_t durationBase = kBase4ms,
    uint8_t gateBase = kBase4ms, const std::string& channelStatus = std::string(2, '\0'));
std::string MobileTrack(uint8_t number, const std::string& sequence, uint8_t base = kBase4ms,
    const std::string& channelStatus = std::string(16, '\0'), uint8_t format = 0x02);
// A melody file of the tracks (and any other chunks).
std::string MelodyOf(const std::string& tracks);

// 16-bit (or 8-bit) PCM in a WAV file; samples interleaved as they are stored.
std::string Wav(unsigned rate, unsigned channels, unsigned bits, const std::vector<int>& samples);

} // namespace melodyfiles
