// Little-endian byte helpers of the apply library: a growing writer and a bounded reader.
#pragma once

#include "TessPatch.h"

#include <cstring>
#include <string>

namespace TessPatch {

inline void PutLe(TBytes &out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

inline void SetLe(uint8_t *at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

inline uint64_t GetLe(const uint8_t *at, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | at[i];
    return v;
}

inline void PutBytes(TBytes &out, const uint8_t *data, size_t size)
{
    out.insert(out.end(), data, data + size);
}

// Reads values off a buffer; every read first checks that the bytes are
// there and raises EPatchError naming `context` and the offset otherwise.
class TByteCursor
{
public:
    TByteCursor(const uint8_t *data, size_t size, std::string context)
        : m_data(data)
        , m_size(size)
        , m_context(std::move(context))
    {
    }

    uint64_t Le(int bytes, const char *what)
    {
        need(size_t(bytes), what);
        const uint64_t v = GetLe(m_data + m_at, bytes);
        m_at += size_t(bytes);
        return v;
    }
    const uint8_t *Take(uint64_t count, const char *what)
    {
        need(count, what);
        const uint8_t *p = m_data + m_at;
        m_at += size_t(count);
        return p;
    }
    size_t Left() const { return m_size - m_at; }
    size_t Position() const { return m_at; }
    [[noreturn]] void Fail(const std::string &why) const
    {
        throw EPatchError(m_context + ": the patch data is damaged: " + why + " (offset " + std::to_string(m_at) + " of the payload)");
    }

private:
    void need(uint64_t count, const char *what) const
    {
        if (count > m_size - m_at)
            Fail(std::string(what) + " needs " + std::to_string(count) + " bytes, " + std::to_string(m_size - m_at) + " are left");
    }

    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
    std::string m_context;
};

} // namespace TessPatch
