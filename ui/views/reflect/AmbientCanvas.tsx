import { useEffect, useRef, type CSSProperties } from "react";
import {
  advanceParticle,
  ambientStyleForMonth,
  drawParticle,
  makeParticle,
  particleAlpha,
  particleCount,
  particleTint,
  refitParticles,
  type AmbientParticle,
  type AmbientStyle,
} from "./ambient";

export interface AmbientCanvasProps {
  style?: AmbientStyle;
  count?: number;
}

// Particles are placed back inside only once the user has stopped resizing.
const REFIT_DELAY_MS = 200;

const CANVAS_STYLE: CSSProperties = {
  position: "absolute",
  inset: 0,
  width: "100%",
  height: "100%",
  pointerEvents: "none",
};

/**
 * A slowly moving field of particles that fills its container. It redraws every animation frame
 * while mounted; unmounting stops the frames and the resize handling.
 */
export function AmbientCanvas({ style, count }: AmbientCanvasProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    // The hint keeps the canvas in ordinary memory, drawn on the CPU. On the engine's GPU path it
    // would be a compositing layer of its own, lifting the content above it into another one, and
    // where GL runs in software that costs more memory than it saves work.
    const context = canvas?.getContext("2d", { willReadFrequently: true });
    if (!canvas || !context) return;
    const particleStyle = style ?? ambientStyleForMonth();
    let width = canvas.clientWidth;
    let height = canvas.clientHeight;

    const fitPixels = (): void => {
      const ratio = window.devicePixelRatio || 1;
      width = canvas.clientWidth;
      height = canvas.clientHeight;
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
      context.setTransform(ratio, 0, 0, ratio, 0, 0);
    };
    fitPixels();

    const total = count ?? particleCount(width, height, particleStyle);
    const particles: AmbientParticle[] = [];
    for (let i = 0; i < total; i++) particles.push(makeParticle(width, height, particleStyle));

    let frame = 0;
    const draw = (): void => {
      context.clearRect(0, 0, width, height);
      const dark = document.documentElement.getAttribute("data-theme") === "dark";
      const tint = particleTint(dark);
      context.fillStyle = tint;
      context.strokeStyle = tint;
      for (const particle of particles) {
        advanceParticle(particle, particleStyle, width, height);
        context.globalAlpha = particleAlpha(particle.opacity, dark);
        drawParticle(context, particle, particleStyle);
      }
      context.globalAlpha = 1;
      frame = requestAnimationFrame(draw);
    };
    frame = requestAnimationFrame(draw);

    let refitTimer: ReturnType<typeof setTimeout> | undefined;
    const onResize = (): void => {
      fitPixels();
      clearTimeout(refitTimer);
      refitTimer = setTimeout(() => refitParticles(particles, width, height), REFIT_DELAY_MS);
    };
    window.addEventListener("resize", onResize);

    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(refitTimer);
      window.removeEventListener("resize", onResize);
    };
  }, [style, count]);

  return <canvas ref={canvasRef} style={CANVAS_STYLE} aria-hidden="true" />;
}
