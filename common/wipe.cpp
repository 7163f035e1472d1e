#include "common/wipe.h"

#include <cstddef>

namespace halvreton {

namespace {

// Through a volatile pointer, so that the compiler cannot drop the writes to memory about to be freed.
void zero(void* data, std::size_t size)
{
    volatile unsigned char* byte = static_cast<volatile unsigned char*>(data);
    while (size--)
        *byte++ = 0;
}

} // namespace

void wipe(std::string& text)
{
    // The whole allocation: a line that was longer before it was cut keeps its characters there.
    text.resize(text.capacity());
    zero(text.data(), text.size());
    text.clear();
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isDetached())
        return;
    zero(bytes.data(), std::size_t(bytes.size()));
    bytes.clear();
}

void wipe(QString& text)
{
    if (!text.isDetached())
        return;
    zero(text.data(), std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}

} // namespace halvreton
