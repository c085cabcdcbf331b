// Processor time this process has used, user and kernel together, in seconds.
#pragma once

double processCpuSeconds();
