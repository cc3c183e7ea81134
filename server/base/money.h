// money: amounts of money as integer cents, and the one rounding rule of the system.
//
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace feltwise {

// Converts a run of decimal digits and points ("1.48", "3", "0.5", ".5", "2.") to cents: the
// run's decimal value times 100 in double precision, rounded half to even. Returns nothing
// when the run is not a decimal number (empty, a lone point, two points, other characters) or
// when the value does not fit in 64-bit cents.
std::optional<int64_t> parse_cents(std::string_view run);

// Rounds `value` to `decimals` places, exact halves to the even neighbour (as the printed
// decimal value is meant: 0.125 to 2 places gives 0.12, 2.675 gives 2.67 since its double is
// below the half).
double round_half_even(double value, int decimals);

// Dollars with two decimals and a sign for negative amounts: 12345 gives "123.45", -5 "-0.05".
std::string format_dollars(int64_t cents);
// The same with an explicit sign for zero and positive amounts: 1250 gives "+12.50", 0 "+0.00".
std::string format_signed_dollars(int64_t cents);

// The currency word amounts of `currency` are written with: `currency` itself, "USD" when it
// is empty (the currency of hands read before currencies were told apart).
std::string_view currency_word(std::string_view currency);
// `cents` of `currency` as the system's texts write money: the sign of USD, EUR or GBP ("$",
// "€", "£") or else the currency word and a blank, then format_dollars's digits, the minus
// first: 1250 of "EUR" gives "€12.50", -300 of "USD" "-$3.00", 99 of "CNY" "CNY 0.99". An
// empty currency is USD.
std::string format_money(int64_t cents, std::string_view currency);

}  // namespace feltwise
