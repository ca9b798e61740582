#pragma once
// Test seam of the save path: a probe called at each step of writing a compound file,
// so that a test can stop a child process half-way through a save.
namespace vel::storage_detail {

enum class CommitStage { TempCreated, PartWritten, BeforeRename, Renamed };
using CommitProbe = void (*)(CommitStage stage);
// Installs the probe (nullptr removes it); tests only.
void SetCommitProbe(CommitProbe probe);

} // namespace vel::storage_detail
