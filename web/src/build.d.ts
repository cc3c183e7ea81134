// What the build wrote down about itself (vite.config.ts): the package's version, the short
// commit ("" outside a git checkout) and the build's time as ISO-8601 text.
declare const __FELTWISE_BUILD__: { version: string; commit: string; built: string };
