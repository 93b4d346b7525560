// A small Day One-shaped export: two JSON documents, photos (one HEIC-typed file that is really a
// JPEG, one JPEG-typed file that is really HEIC), a video given in both media lists, a video that
// cannot be decoded, and entries that must not be imported.
import { jpegLikeBytes, text, type ZipMember } from "./zipFixture";

export const FIXTURE_IDS = {
  walk: "AAAA0000000000000000000000000001",
  photos: "BBBB0000000000000000000000000002",
  onlyRef: "CCCC0000000000000000000000000003",
  noText: "DDDD0000000000000000000000000004",
  brokenVideo: "EEEE0000000000000000000000000005",
  second: "FFFF0000000000000000000000000006",
};

export const HEIC_MAGIC = new Uint8Array([0, 0, 0, 24, ...Array.from("ftypheic", (c) => c.charCodeAt(0)), 0, 0, 0, 0]);
export const GOOD_VIDEO = text("GOOD VIDEO");
export const BAD_VIDEO = text("BAD VIDEO");

export interface DayOneFixtureMedia {
  /** The walk's photo; the e2e test puts a real JPEG here. */
  walkPhoto: Uint8Array;
  /** The walk's video; the e2e test puts a real video here. */
  walkVideo: Uint8Array;
  walkVideoType: string;
  /** The member the export calls HEIC; a JPEG in truth. */
  labelledHeic: Uint8Array;
  /** The member the export calls JPEG; HEIC in truth. */
  labelledJpeg: Uint8Array;
}

export function dayOneFixture(media: Partial<DayOneFixtureMedia> = {}): ZipMember[] {
  const walkPhoto = media.walkPhoto ?? jpegLikeBytes("walk photo");
  const walkVideo = media.walkVideo ?? GOOD_VIDEO;
  const videoType = media.walkVideoType ?? "mov";
  const journal = {
    metadata: { version: "1.0" },
    entries: [
      {
        uuid: FIXTURE_IDS.walk,
        text: "Morning walk by the river\\.\n\n![](dayone-moment://P1-ID)\n\n\n\n![](dayone-moment:/video/V1-ID)",
        creationDate: "2024-05-01T07:30:00Z",
        modifiedDate: "2024-05-01T08:00:00Z",
        tags: ["walk", "river"],
        location: { placeName: "Riverside", country: "UK", latitude: 51.5, longitude: -0.12 },
        weather: { conditionsDescription: "Sunny", temperatureCelsius: 21.5 },
        timeZone: "Europe/London",
        starred: true,
        photos: [
          { identifier: "V1-ID", md5: "VIDEOMD5", type: videoType },
          { identifier: "P1-ID", md5: "PHOTOMD5", type: "public.jpeg" },
        ],
        videos: [{ identifier: "V1-ID", md5: "VIDEOMD5", type: videoType }],
      },
      {
        uuid: FIXTURE_IDS.photos,
        text: "Two photos ![](dayone-moment://H1) and ![](dayone-moment://J1)",
        creationDate: "2024-05-02T12:00:00Z",
        photos: [
          { identifier: "H1", md5: "heicmd5", type: "heic" },
          { identifier: "J1", md5: "jpegmd5", type: "jpeg" },
        ],
      },
      { uuid: FIXTURE_IDS.onlyRef, text: "![](dayone-moment://P1-ID)", creationDate: "2024-05-03T12:00:00Z" },
      { uuid: FIXTURE_IDS.noText, creationDate: "2024-05-04T12:00:00Z" },
      {
        uuid: FIXTURE_IDS.brokenVideo,
        text: "Broken video\n\n![](dayone-moment:/video/V2)",
        creationDate: "2024-05-05T12:00:00Z",
        videos: [{ identifier: "V2", md5: "badvideo", type: "mp4" }],
      },
    ],
  };
  const second = {
    entries: [{ uuid: FIXTURE_IDS.second, text: "From the second document", creationDate: "2024-06-01T09:00:00Z" }],
  };
  return [
    { name: "Journal.json", data: text(JSON.stringify(journal)), method: 8 },
    { name: "Second.json", data: text(JSON.stringify(second)), method: 8 },
    { name: "__MACOSX/._Journal.json", data: text("resource fork") },
    { name: "photos/photomd5.jpeg", data: walkPhoto, method: 0 },
    { name: "photos/HEICMD5.heic", data: media.labelledHeic ?? jpegLikeBytes("typed heic, really jpeg"), method: 8 },
    { name: "photos/jpegmd5.jpeg", data: media.labelledJpeg ?? HEIC_MAGIC, method: 8 },
    { name: `videos/videomd5.${videoType}`, data: walkVideo, method: 0 },
    { name: "videos/badvideo.mp4", data: BAD_VIDEO, method: 0 },
  ];
}
