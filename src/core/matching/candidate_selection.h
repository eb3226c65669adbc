#pragma once

// Candidate selection: the text keys it compares with, the album choice and
// the scoring with its verdict.
#include "matching/album_choice.h"
#include "matching/candidate_scoring.h"
#include "matching/candidate_verdict.h"
#include "textkeys/candidate_text_keys.h"
