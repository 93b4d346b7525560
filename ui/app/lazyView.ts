// A view whose module is fetched the first time it is needed, so that the first screen waits only
// for the code it shows. Rendered before its module has arrived, it suspends to the nearest
// Suspense boundary; once the module is there (shown before, or fetched ahead with `preload`), it
// renders at once, without suspending even for a moment.
import { createElement, lazy, useState, type ComponentType } from "react";

export interface LazyView<P extends object> {
  View: ComponentType<P>;
  /** Fetches the module once; later calls share that fetch. A failed fetch is tried again next time. */
  preload: () => Promise<void>;
}

export function lazyView<P extends object>(load: () => Promise<ComponentType<P>>): LazyView<P> {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;

  const fetchModule = (): Promise<ComponentType<P>> => {
    loading ??= load().then(
      (component) => {
        loaded = component;
        return component;
      },
      (error: unknown) => {
        loading = null;
        throw error;
      },
    );
    return loading;
  };

  // `React.lazy` suspends on its first render even when the module is already there; it serves
  // only mounts that begin before the module arrives.
  // (It takes the very properties of the view it stands for, as no ref is passed through.)
  const Pending = lazy(async () => ({ default: await fetchModule() })) as unknown as ComponentType<P>;

  function View(props: P) {
    // Chosen once per mount, so the module's arrival never swaps the component under a mounted view.
    const [chosen] = useState(() => ({ component: loaded ?? Pending }));
    return createElement(chosen.component, props);
  }

  const preload = () =>
    fetchModule().then(
      () => undefined,
      (error: unknown) => console.error("[start] could not load a view ahead", error),
    );

  return { View, preload };
}
