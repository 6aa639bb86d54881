// The unit table (see units.h).
namespace rt {

// Placeholder until the unit table lands: there is nothing to close yet.
void close_all_units() noexcept {}

}  // namespace rt
