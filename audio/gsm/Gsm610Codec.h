#pragma once
// GSM 06.10 full-rate coding in the Microsoft wave layout (libgsm's WAV49
// packing): one 65-byte block holds two 20 ms frames, 320 samples of 8 kHz
// mono speech. One object codes one stream in one direction; the coder keeps
// state from block to block, so a stream always goes through the same object.

#include <cstdint>

struct gsm_state;

class Gsm610Codec {
  public:
    static constexpr int kBlockBytes = 65;
    static constexpr int kBlockSamples = 320;

    Gsm610Codec();
    ~Gsm610Codec();
    Gsm610Codec(const Gsm610Codec&) = delete;
    Gsm610Codec& operator=(const Gsm610Codec&) = delete;

    bool IsValid() const { return state_ != nullptr; }
    void Encode(const std::int16_t* samples, unsigned char* block);
    // False when the block holds no valid frames (the samples are then silence).
    bool Decode(const unsigned char* block, std::int16_t* samples);

  private:
    gsm_state* state_;
};
