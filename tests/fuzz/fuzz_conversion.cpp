// The text-to-integer conversion against a reference written separately from its definition, and
// the digit-pattern formatting read back.

#include "common/conversion.h"
#include "fuzzinput.h"

#include <cstdlib>
#include <optional>
#include <string>

using namespace halvreton;

namespace {

// Reference: blanks (32) first; then [+-]?[0-9]+ as a decimal within the signed 32-bit range, or one
// of $ x X 0x 0X and [0-9A-Fa-f]+ as an unsigned 32-bit pattern taken as signed. Nothing after.
std::optional<std::int32_t> reference(const QString& text)
{
    std::u16string s(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
    std::size_t i = s.find_first_not_of(u' ');
    if (i == std::u16string::npos)
        return std::nullopt;
    s = s.substr(i);

    auto isDec = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    auto hexValue = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    };

    std::size_t digitsAt = 0;
    if (s.rfind(u"0x", 0) == 0 || s.rfind(u"0X", 0) == 0)
        digitsAt = 2;
    else if (s[0] == u'$' || s[0] == u'x' || s[0] == u'X')
        digitsAt = 1;
    if (digitsAt) {
        const std::u16string digits = s.substr(digitsAt);
        if (digits.empty())
            return std::nullopt;
        unsigned long long value = 0;
        for (char16_t c : digits) {
            if (hexValue(c) < 0)
                return std::nullopt;
            value = value * 16 + unsigned(hexValue(c));
            if (value > 0xFFFFFFFFull)
                return std::nullopt;
        }
        return std::int32_t(std::uint32_t(value));
    }

    bool negative = false;
    std::u16string digits = s;
    if (s[0] == u'+' || s[0] == u'-') {
        negative = s[0] == u'-';
        digits = s.substr(1);
    }
    if (digits.empty())
        return std::nullopt;
    long long value = 0;
    for (char16_t c : digits) {
        if (!isDec(c))
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > 2147483648LL)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value < -2147483648LL || value > 2147483647LL)
        return std::nullopt;
    return std::int32_t(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = test::fuzzText(data, size);
    std::optional<std::int32_t> converted;
    try {
        converted = textToInt(text);
    } catch (const ConversionError&) {
    }
    if (converted != reference(text))
        std::abort();
    if (converted) {
        const QString written = formatDigits(*converted, 7);
        if (textToInt(written) != *converted || written.size() < 7 + (*converted < 0 ? 1 : 0))
            std::abort();
    }
    return 0;
}
