#pragma once
// The transfer header: the one definition of the batch header for both ends.
// No platform include.
