import { listen } from "./event-9h3ri8hZ.js";

void listen;
