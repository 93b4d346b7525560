// The address of heic2any's worker code, served as an asset of its own (see heicWorker.ts).
declare module "virtual:heic2any-worker" {
  const url: string;
  export default url;
}
