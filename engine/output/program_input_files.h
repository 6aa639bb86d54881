// Input files for other programs, written after the last cycle from the
// first phase of the job: the single-crystal instruction file (".ins"), the
// control template of the Fourier-synthesis program (".inp"), and the input
// files of the charge-flipping program and of the density analysis that reads
// its map (".spf", "edma.input").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/run/job_title.h"

namespace brovenix {

// "<code>.ins" for the pattern (only its wavelength depends on it); unit 21.
void WRITE_SHELX_TEMPLATE(int32_t pattern);

// "<code>.inp", or "<code>_<n>.inp" in a job of several patterns; unit 21.
void WRITE_FOURIER_TEMPLATE(int32_t pattern);

// "<code>.spf" (unit 31) and "edma.input" in the working folder (unit 32).
void WRITE_SUPERFLIP_INPUT(int32_t pattern);
void WRITE_EDMA_INPUT(int32_t pattern);

// Replaces every occurrence of old (without its trailing blanks) in text by
// replacement, keeping the text's length; replacement must not contain old.
void REPLACE_SUBSTRING(std::string& text, std::string_view old, std::string_view replacement);


// The element name of a 4-character species text in a composition: a name
// of more than one character capitalised (FE gives Fe), a single letter in
// upper case; trailing blanks removed.
std::string Species_Element_Name(const std::string& species);

}  // namespace brovenix
