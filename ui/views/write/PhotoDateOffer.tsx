// The bar that offers a chosen photo's capture date as the entry's date.
const PHOTO_DATE_FORMAT = new Intl.DateTimeFormat("en-GB", { day: "numeric", month: "long", year: "numeric" });

export interface PhotoDateOfferBarProps {
  date: Date;
  onAnswer: (accept: boolean) => void;
}

export function PhotoDateOfferBar({ date, onAnswer }: PhotoDateOfferBarProps) {
  return (
    <div className="exif-prompt">
      <span className="exif-prompt__text">{`Photos taken ${PHOTO_DATE_FORMAT.format(date)} — use as entry date?`}</span>
      <button type="button" className="exif-prompt__btn exif-prompt__btn--yes" onClick={() => onAnswer(true)}>
        Yes
      </button>
      <button type="button" className="exif-prompt__btn" onClick={() => onAnswer(false)}>
        No
      </button>
    </div>
  );
}
