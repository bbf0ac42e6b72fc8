/*
 * Measures how deeply a JSON text nests by running it through the nlohmann SAX parser, with a
 * handler that raises a depth at each opening bracket and lowers it at each closing one.
 */
#include "local-backend/json_depth.h"

#include <nlohmann/json.hpp>

namespace velbay::backend {
namespace {

// Follows the parser's events and stops it at the first level past the limit.
class DepthCounter : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit DepthCounter(int levels) : m_levels(levels) {}

    bool tooDeep() const { return m_tooDeep; }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    // Ends the parse but leaves m_tooDeep alone, so malformed text is not taken for deep text.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool enter()
    {
        // With 2 levels, the third bracket of "[[[" makes the depth 3. Returning false ends the
        // parse there, so no later bracket can reset the flag.
        m_tooDeep = ++m_depth > m_levels;
        return !m_tooDeep;
    }

    bool leave()
    {
        --m_depth;
        return true;
    }

    const int m_levels;
    int m_depth = 0;
    bool m_tooDeep = false;
};

}  // namespace

bool jsonNestsWithin(QByteArrayView text, int levels)
{
    DepthCounter counter(levels);
    // Not strict: reading ends with the first complete value.
    nlohmann::json::sax_parse(text.begin(), text.end(), &counter, nlohmann::json::input_format_t::json, false);
    return !counter.tooDeep();
}

}  // namespace velbay::backend
