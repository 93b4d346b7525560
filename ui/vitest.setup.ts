// Every unit suite: waits in the testing library are deadlines for a loaded machine, not
// measurements, so they get room to finish.
import { configure } from "@testing-library/dom";

configure({ asyncUtilTimeout: 10_000 });
