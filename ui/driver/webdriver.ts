// WebDriver's names for the tests and benchmarks outside ui/ (bench/), whose imports resolve
// packages from here.
export { By, Key, until } from "selenium-webdriver";
