// Two heap stores and an object store, as the engine defines them.
#pragma once
inline PHASE_SETTINGS_Type& PHASE_SETTINGS = New_Written_Store<PHASE_SETTINGS_Type>();
inline MAG_WRITE_TABLES_Type& MAG_WRITE_TABLES = *new MAG_WRITE_TABLES_Type();
inline Run_Mode_Type Run_Mode;
