import { createElement } from "react";
import { renderToString } from "react-dom/server";
import { expect, it } from "vitest";
import { useStorage } from "./StorageContext";

it("useStorage outside a provider throws", () => {
  function Probe() {
    useStorage();
    return null;
  }
  expect(() => renderToString(createElement(Probe))).toThrow(
    "useStorage must be used within StorageContext.Provider",
  );
});
