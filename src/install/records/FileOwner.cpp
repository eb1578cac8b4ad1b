/*
 * Works out, for one game file, which installed record last wrote or removed it and whether the
 * file still holds that. ownerOf scans the file changes of every record for a game-rooted change
 * with the file's key and keeps the newest one, then reads the file's fingerprint once through the
 * callback and picks a State from the two. ownerText turns that result into one sentence for the
 * player.
 */
#include "install/records/FileOwner.h"

#include "install/records/ChangeKey.h"

namespace veltro::install {

FileOwner ownerOf(const std::vector<const InstallRecord*>& installed, const std::string& target,
                  const std::function<std::optional<FileFingerprint>()>& readNow) {
    const ChangeKey key = gameFileKey(recordedTarget(target));
    const InstallRecord* latest = nullptr;
    const FileChange* last = nullptr;
    for (const InstallRecord* record : installed) {
        // Only older records are skipped, so a record with an equal or higher sequence, and a
        // later change within one record, replaces the match found so far.
        if (latest && record->sequence < latest->sequence) continue;
        for (const RecordedChange& change : record->changes) {
            const auto* file = std::get_if<FileChange>(&change);
            if (!file || file->root != FileRoot::Game || changeKey(change) != key) continue;
            latest = record;
            last = file;
        }
    }
    // Read whether or not a change was found; nothing here means there is no file.
    const std::optional<FileFingerprint> now = readNow();
    if (!last) return {now ? FileOwner::State::GameOwn : FileOwner::State::Missing, {}};
    // A change without a written fingerprint is a removal, so any file present now was put there
    // by something else.
    if (!last->written) return {now ? FileOwner::State::ChangedSince : FileOwner::State::RemovedBy, latest->name};
    // Optionals compare as a whole, so a file that is now missing counts as ChangedSince here.
    return {now == last->written ? FileOwner::State::WrittenBy : FileOwner::State::ChangedSince, latest->name};
}

std::string ownerText(const std::string& target, const FileOwner& owner) {
    const std::string veltro = "Veltro \"" + owner.install + "\"";
    switch (owner.state) {
    case FileOwner::State::WrittenBy: return target + ": written by " + veltro;
    case FileOwner::State::ChangedSince: return target + ": changed since " + veltro + " last wrote or removed it";
    case FileOwner::State::RemovedBy: return target + ": removed by " + veltro;
    case FileOwner::State::GameOwn: return target + ": the game's own; no installed Veltro changed it";
    case FileOwner::State::Missing: return target + ": there is no such file in the game, and no installed Veltro removed one";
    }
    // Reached only for a state value outside the enum.
    return target;
}

} // namespace veltro::install
