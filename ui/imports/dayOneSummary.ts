// The line a Day One import ends with: what was written, what already existed, what failed, and
// the hint to re-export at full quality when few of the listed photos could be matched.
export interface DayOneImportCounts {
  written: number;
  photos: number;
  frames: number;
  dayOnePhotos: number;
  dayOneVideos: number;
  existing: number;
  failedEntries: number;
  failedPhotos: number;
  failedFrames: number;
}

export function dayOneSummaryText(parts: DayOneImportCounts): string {
  const summary = [`${parts.written} entries`];
  if (parts.photos > 0) summary.push(`${parts.photos}/${parts.dayOnePhotos} photos`);
  if (parts.frames > 0) summary.push(`${parts.frames}/${parts.dayOneVideos} video frames`);
  if (parts.existing > 0) summary.push(`${parts.existing} already existed`);
  const warnings: string[] = [];
  const failed: string[] = [];
  if (parts.failedEntries > 0) failed.push(`${parts.failedEntries} entries`);
  if (parts.failedPhotos > 0) failed.push(`${parts.failedPhotos} photos`);
  if (parts.failedFrames > 0) failed.push(`${parts.failedFrames} video frames`);
  if (failed.length > 0) warnings.push(`${failed.join(" and ")} failed to write.`);
  if (parts.dayOnePhotos > 0 && parts.photos === 0) {
    warnings.push(
      'No photos could be matched. This usually means the export used reduced photo quality. Re-export from Day One with photo size set to "Original".',
    );
  } else if (parts.dayOnePhotos > 0 && parts.photos < parts.dayOnePhotos / 2) {
    warnings.push(
      `${parts.dayOnePhotos - parts.photos} photos could not be matched — the export may have used reduced quality. Re-export with photo size set to "Original" for best results.`,
    );
  }
  const head = `Done — ${summary.join(", ")}.`;
  return warnings.length > 0 ? `${head}\n\n${warnings.join("\n\n")}` : `${head} Reload to see your reflection.`;
}
