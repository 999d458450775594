#pragma once
// Whole decimal numbers in our text formats.
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

enum class NumberProblem { None, NotANumber, OutOfRange };

// Reads `text` as one decimal number of type T (a leading '-' only for
// signed T): all of it, nothing else, within T's range.
template <class T>
NumberProblem ParseDecimal(std::string_view text, T& out) {
  if (text.empty() || text.front() == '+') return NumberProblem::NotANumber;
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) return NumberProblem::OutOfRange;
  if (ec != std::errc() || end != text.data() + text.size()) return NumberProblem::NotANumber;
  out = value;
  return NumberProblem::None;
}
