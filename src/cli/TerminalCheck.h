#pragma once

// Whether the process's standard streams are terminals (one small file per platform).
bool StandardInputIsTerminal();
bool StandardErrorIsTerminal();
