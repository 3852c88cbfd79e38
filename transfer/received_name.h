#pragma once
// Where an announced name may be stored inside the Received folder. No platform include.
