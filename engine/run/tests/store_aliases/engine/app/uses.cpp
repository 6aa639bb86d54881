// Names taken from the stores: the first four at namespace scope are
// refused; the rest (a function, a use inside one, a string, a comment, an
// object store's alias) are not.
auto& PH = PHASE_SETTINGS;
static const int32_t* Counts = &PHASE_SETTINGS.Nat(1);
MAG_WRITE_TABLES_Type& Tables{MAG_WRITE_TABLES};
const auto& Again(MAG_WRITE_TABLES);
PHASE_SETTINGS_Type& P() { return PHASE_SETTINGS; }
int32_t atoms(int32_t p) { return PHASE_SETTINGS.Nat(p); }
void f() {
  auto& inside = PHASE_SETTINGS;
}
constexpr const char* Groups[] = {"PHASE_SETTINGS"};
// auto& PH = PHASE_SETTINGS;
auto& Mode = Run_Mode;
